// A desktop's panels for the X smoke test (scripts/x_smoke.sh): a dock of
// the given height along the top of the screen and one along the bottom,
// each reserving its edge with _NET_WM_STRUT_PARTIAL, so that the window
// manager takes them out of the work area. Runs until it is ended or the
// X server goes away.
//
//   tovanic_strut_panel TOP BOTTOM     heights in pixels; 0 leaves that edge free
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct Free {
    void operator()(void *p) const { std::free(p); }
};

xcb_atom_t atom(xcb_connection_t *connection, std::string_view name) {
    const auto cookie = xcb_intern_atom(connection, 0, name.size(), name.data());
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool readHeight(const char *text, int &height) {
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 10000)
        return false;
    height = int(value);
    return true;
}

enum class Edge { Top, Bottom };

// A dock along the edge, as high as given, that reserves it; its window.
xcb_window_t addPanel(xcb_connection_t *connection, const xcb_screen_t &screen, Edge edge,
                      int height) {
    const int width = screen.width_in_pixels;
    const int y = edge == Edge::Top ? 0 : screen.height_in_pixels - height;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t background = screen.black_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual, XCB_CW_BACK_PIXEL, &background);

    const xcb_atom_t dock = atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each along its edge.
    std::array<std::uint32_t, 12> partial{};
    if (edge == Edge::Top) {
        partial[2] = std::uint32_t(height);
        partial[9] = std::uint32_t(width - 1);
    } else {
        partial[3] = std::uint32_t(height);
        partial[11] = std::uint32_t(width - 1);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        partial.size(), partial.data());
    // The older hint, for window managers that read only it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        atom(connection, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                        partial.data());
    xcb_map_window(connection, window);
    return window;
}

// Whether the window manager has taken the panels out of its work area.
bool areaLeftByPanels(xcb_connection_t *connection, const xcb_screen_t &screen, int top,
                      int bottom) {
    const auto cookie = xcb_get_property(
        connection, 0, screen.root, atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4);
    const std::unique_ptr<xcb_get_property_reply_t, Free> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 16)
        return false;
    const auto *area = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return int(area[1]) >= top && int(area[3]) <= screen.height_in_pixels - top - bottom;
}

} // namespace

int main(int argc, char *argv[]) {
    int top = 0;
    int bottom = 0;
    if (argc != 3 || !readHeight(argv[1], top) || !readHeight(argv[2], bottom)) {
        std::fprintf(stderr, "usage: %s TOP BOTTOM  (panel heights in pixels)\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t &screen = *screens.data;

    std::vector<xcb_window_t> panels;
    if (top > 0)
        panels.push_back(addPanel(connection, screen, Edge::Top, top));
    if (bottom > 0)
        panels.push_back(addPanel(connection, screen, Edge::Bottom, bottom));
    xcb_flush(connection);
    // A window manager still starting may map a dock without reading its
    // struts: mapped again until the work area leaves them out.
    for (int tries = 0; !panels.empty() && tries < 10; ++tries) {
        bool left = false;
        for (int tenth = 0; tenth < 10 && !left; ++tenth) {
            left = areaLeftByPanels(connection, screen, top, bottom);
            if (!left)
                usleep(100000);
        }
        if (left)
            break;
        for (const xcb_window_t panel : panels)
            xcb_unmap_window(connection, panel);
        xcb_flush(connection);
        usleep(100000);
        for (const xcb_window_t panel : panels)
            xcb_map_window(connection, panel);
        xcb_flush(connection);
    }
    std::puts("ready");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}
