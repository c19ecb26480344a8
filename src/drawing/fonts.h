#pragma once

#include <QFont>

namespace tovanic {

// The Chinese fonts the window's controls ask for, by the names they were laid out with.
enum class ControlFont { Song12, Song1425, Kai12Bold };

struct FontRequest {
    const char *family; // asked for by this name; mapped onto an installed font
    double points;
    bool bold;
};

inline constexpr const char *kSongFamily = "宋体";
inline constexpr const char *kKaiFamily = "楷体_GB2312";

FontRequest fontRequest(ControlFont font);

// Maps the two Chinese font names the controls ask for onto installed fonts,
// and makes the application font (the message box's) go through the same
// mapping. Safe to call more than once; call it before building widgets.
void installChineseFonts();

// The font a control asks for, by its Chinese family name.
QFont controlFont(ControlFont font);

} // namespace tovanic
