#!/usr/bin/python3
"""Remakes every generated file of assets/ and data/, then checks the rooms.

    /usr/bin/python3 tools/content/make_all.py            # into the source tree
    /usr/bin/python3 tools/content/make_all.py OUT_DIR    # into OUT_DIR/assets and OUT_DIR/data
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_rooms  # noqa: E402
import gfx  # noqa: E402
import movie  # noqa: E402
import roomart  # noqa: E402
import rooms  # noqa: E402
import scenes  # noqa: E402
import sounds  # noqa: E402
import sprites  # noqa: E402
import texts  # noqa: E402


def step(name, fn):
    t = time.time()
    fn()
    print(f"{name:<10} {time.time() - t:5.1f} s")


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else gfx.ROOT
    assets, data = os.path.join(root, "assets"), os.path.join(root, "data")
    os.makedirs(assets, exist_ok=True)
    os.makedirs(data, exist_ok=True)

    def sheets():
        gfx.save_png(sprites.item_sheet(), os.path.join(assets, "imgItem.png"))
        gfx.save_png(sprites.player_sheet(), os.path.join(assets, "imgChr.png"))
        gfx.save_png(sprites.enemy_sheet(), os.path.join(assets, "imgEnemy.png"))
        gfx.save_png(sprites.window_icon(), os.path.join(assets, "icon.png"))

    def room_files():
        rooms.write_room_files(data)
        for num, room in sorted(rooms.R.items()):
            img = roomart.render(room, room.doors)
            if num == 0:
                gfx.save_png(img, os.path.join(assets, "Picture3.png"))
            else:
                gfx.save_jpeg(img, os.path.join(data, f"map0{num}.jpg"))

    def pictures():
        gfx.save_jpeg(scenes.title(), os.path.join(data, "menu2.jpg"), 92)
        gfx.save_jpeg(scenes.desk(), os.path.join(data, "desk01.jpg"))
        gfx.save_jpeg(scenes.vault_open(), os.path.join(data, "zrvm01.jpg"))
        gfx.save_jpeg(scenes.sample_close(), os.path.join(data, "zrvm02.jpg"))
        gfx.save_png(scenes.ending(), os.path.join(assets, "Picture2.png"))

    step("sheets", sheets)
    step("rooms", room_files)
    step("pictures", pictures)
    step("sounds", lambda: sounds.write_all(data))
    step("texts", lambda: texts.write_all(data))
    step("movie", lambda: movie.write(os.path.join(data, "zrvm01.avi")))
    print("checking the rooms:")
    return check_rooms.main(data)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
