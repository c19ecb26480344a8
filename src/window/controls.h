#pragma once

#include "drawing/fonts.h"

#include <array>
#include <optional>
#include <string>

namespace tovanic {

// Every control of the main window as one row of a constant table; the window
// builds itself from it. Positions and sizes are in twips from the top-left
// corner of the client area.

inline constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

// The canvas every control lies on; the window opens with all of it showing.
inline constexpr int kCanvasWidthTwips = 16215;
inline constexpr int kCanvasHeightTwips = 8775;

inline constexpr const char *kWindowName = "Tovanic";
inline constexpr const char *kWindowCaption = "Tovanic";
inline constexpr const char *kMessageTitle = "Marlowin2.0";
inline constexpr const char *kOkCaption = "确定";
inline constexpr const char *kExitButton = "Command4";
inline constexpr const char *kFirstField = "Text1";

enum class ControlKind { Field, Button, Label, Picture, ScrollBar };
enum class ControlColour { None, Blue, DarkRed };

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct ControlDescriptor {
    const char *name; // designer name, the widget's objectName
    ControlKind kind;
    TwipsRect rect;
    const char *caption;  // UTF-8; empty for fields, the picture and the scroll bar
    ControlColour colour; // text colour of a label; None: the system's
    ControlFont font;
    const char *accessible; // a field's spoken name; nullptr: derived from the caption
};

struct Rgb {
    int red;
    int green;
    int blue;
};

std::optional<Rgb> colourRgb(ControlColour colour);

// A field's caption, or a button's caption without its blanks.
std::string accessibleName(const ControlDescriptor &control);

extern const std::array<ControlDescriptor, 70> kControls;

// The controls that take the focus, in the order the tab key visits them.
extern const std::array<const char *, 37> kFocusOrder;

} // namespace tovanic
