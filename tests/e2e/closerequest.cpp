// Asks a window to close, as a window manager's close button does: a
// WM_DELETE_WINDOW client message of the WM_PROTOCOLS type.
//
// usage: closerequest <window id>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: closerequest <window id>\n");
        return 1;
    }
    char *end = nullptr;
    unsigned long window = std::strtoul(argv[1], &end, 0);
    if (!*argv[1] || *end) {
        std::fprintf(stderr, "closerequest: %s is no window id\n", argv[1]);
        return 1;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "closerequest: no X display\n");
        return 1;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    int sent = XSendEvent(display, window, False, NoEventMask, &ev);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
