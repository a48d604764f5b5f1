"""The text files: the opening story (11 fields) and the two mini-game introductions (7 fields
each), one quoted field per line, in Shift-JIS. The opening shows its first ten lines at 20-pixel
steps; the eleventh lies below the screen and only costs its pause, so it stays empty."""

import os

OPENING = [
    "20XX年。山奥の研究施設ZorvekQRとの",
    "連絡が途絶えて三日が過ぎた。",
    "施設では極秘の生物研究が行われていた。",
    "私の任務は施設に潜入し、研究の成果である",
    "胚サンプルを回収して脱出することだ。",
    "",
    "矢印キーで移動、Zキーで撃つ。",
    "Fキーで調べる、拾う、扉を開ける。",
    "Pキーで携帯端末のコンソールが開く。",
    "Xキーで話を送る。・・・行くぞ。",
    "",
]

SURVIVAL = [
    "SURVIVAL",
    "",
    "次々に現れる実験体を倒し続けろ。",
    "レベルが上がるごとに敵が一体ずつ増える。",
    "レベルを越えるたびに弾か救急パックが届く。",
    "救急パックは持ち物をダブルクリックで使う。",
    "どこまで生き残れるか・・・",
]

ABSURD = [
    "変ゲーム",
    "",
    "気がつくと棒人間になっていた。",
    "しかも敵がやたらと大きい。",
    "それでもやることは同じだ。",
    "撃って、撃って、撃ちまくれ！",
    "どこまで行けるか・・・",
]


def dat(lines):
    for s in lines:
        assert '"' not in s
    return "".join(f'"{s}"\r\n' for s in lines).encode("cp932")


def write_all(data_dir):
    os.makedirs(data_dir, exist_ok=True)
    for name, lines, count in (("opening.dat", OPENING, 11), ("survival.dat", SURVIVAL, 7),
                               ("absurd.dat", ABSURD, 7)):
        assert len(lines) == count, name
        with open(os.path.join(data_dir, name), "wb") as f:
            f.write(dat(lines))
