// How the toolkit's boxes describe themselves to the host (Host::ScriptedBoxAnswer, Host::Record):
// one string of fields joined by the unit separator, so the simulated host can keep each part.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct BoxDescription {
    std::string text;         // message or prompt
    std::string title;        // as shown (the program's title when none was given)
    std::string icon;         // msgbox: "none", "critical", "question", "exclamation", "information"
    std::string buttons;      // msgbox: "ok" or "okcancel"; inputbox: "okcancel"
    std::string defaultText;  // inputbox only
    // Filled in when the box is recorded after an interactive answer:
    std::string answer;      // "ok" or "cancel"
    std::string answerText;  // inputbox: the text given back
};

constexpr char kBoxFieldSeparator = '\x1f';

inline std::string EncodeBox(const BoxDescription& b, bool withAnswer = false) {
    std::string s;
    for (const std::string* f : {&b.text, &b.title, &b.icon, &b.buttons, &b.defaultText}) {
        if (f != &b.text) s += kBoxFieldSeparator;
        s += *f;
    }
    if (withAnswer) {
        s += kBoxFieldSeparator;
        s += b.answer;
        s += kBoxFieldSeparator;
        s += b.answerText;
    }
    return s;
}

inline BoxDescription DecodeBox(const std::string& s) {
    std::vector<std::string> f(1);
    for (char c : s) {
        if (c == kBoxFieldSeparator)
            f.emplace_back();
        else
            f.back() += c;
    }
    f.resize(7);
    return BoxDescription{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

}  // namespace plat
