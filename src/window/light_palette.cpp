/*
 * Builds a fixed palette from one grey and a few literal colours, and puts it on a widget. The
 * three colour groups are first filled alike, then the disabled group is partly overwritten, so
 * the order of the two passes matters.
 */
#include "window/light_palette.h"

#include <QWidget>

namespace tovanic {

QPalette lightPalette() {
    // The shades of the light grey background, worked out the way Qt works
    // out its default ones, to the last bit.
    const QColor background(0xef, 0xef, 0xef);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // A factor above 100 divides the brightness: 239 becomes about 184 for mid (130) and 159 for
    // dark (150). Shadow is taken from dark, not from the background, which gives about 118.
    const QColor mid = background.darker(130);
    const QColor dark = background.darker(150);
    const QColor shadow = dark.darker(135);
    const QColor disabledText(0xbe, 0xbe, 0xbe);
    // Black at alpha 128 is about half opaque, so a placeholder looks fainter than typed text on
    // whatever lies beneath it.
    QColor placeholder = black;
    placeholder.setAlpha(128);

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, black);
        palette.setColor(group, QPalette::Button, background);
        // Half as bright again as 239 is past the maximum, so this grey comes out as pure white.
        palette.setColor(group, QPalette::Light, background.lighter(150));
        palette.setColor(group, QPalette::Midlight, mid.lighter(110));
        palette.setColor(group, QPalette::Dark, dark);
        palette.setColor(group, QPalette::Mid, mid);
        palette.setColor(group, QPalette::Text, black);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::ButtonText, black);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Shadow, shadow);
        palette.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, QColor(0, 0, 255));
        palette.setColor(group, QPalette::LinkVisited, QColor(255, 0, 255));
        palette.setColor(group, QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
        palette.setBrush(group, QPalette::NoRole, QBrush(black, Qt::NoBrush));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        palette.setColor(group, QPalette::ToolTipText, black);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    // Disabled controls are greyed.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Dark, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    // Must follow the loop, which would put white back. With the background's grey as its base, a
    // disabled field no longer stands out as a white box.
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}

void useLightPalette(QWidget &widget) {
    widget.setPalette(lightPalette());
}

} // namespace tovanic
