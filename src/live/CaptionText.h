#pragma once
// A caption's text in its parts, made into one text only when it is shown: a fixed prefix, a
// number in its shortest decimal form, a fixed suffix and a ready tail ("Amps " 6.7 "A",
// 2 " " "10:00:07"), or a ready text alone. A fast line writes most captions again before
// anyone could see them; a view that holds the last of each makes the text of that one only.
#include <QString>

namespace corvane {

class CaptionText {
public:
    CaptionText() = default;
    // A ready text.
    CaptionText(QString text) : m_tail(std::move(text)) {}
    // prefix and suffix are string literals (kept as they are, not copied).
    CaptionText(const char* prefix, double number, const char* suffix = "")
        : m_prefix(prefix), m_suffix(suffix), m_number(number), m_hasNumber(true)
    {
    }
    // The number, then suffix, then a ready tail: CaptionText::numberThen(2, " ", time).
    static CaptionText numberThen(double number, const char* suffix, QString tail)
    {
        CaptionText text("", number, suffix);
        text.m_tail = std::move(tail);
        return text;
    }

    QString toString() const;
    bool isEmpty() const { return !m_hasNumber && m_tail.isEmpty(); }

private:
    const char* m_prefix = "";
    const char* m_suffix = "";
    double m_number = 0;
    bool m_hasNumber = false;
    QString m_tail;
};

} // namespace corvane
