/*
 * Turns a control's table entries into a text colour, or none for the system's, and a spoken name:
 * its own if given, else the caption, so "清  零" becomes "清零".
 */
#include "window/controls.h"

namespace tovanic {

std::optional<Rgb> colourRgb(ControlColour colour) {
    switch (colour) {
    case ControlColour::Blue:
        return Rgb{0, 0, 255};
    case ControlColour::DarkRed:
        return Rgb{192, 0, 0};
    case ControlColour::None:
        break;
    }
    return std::nullopt;
}

std::string accessibleName(const ControlDescriptor &control) {
    if (control.accessible)
        return control.accessible;
    std::string name = control.caption;
    if (control.kind == ControlKind::Button)
        std::erase(name, ' ');
    return name;
}

} // namespace tovanic
