#include "Platform/DesktopWindow/DesktopWindow.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace
{
struct WindowState
{
    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0, height = 0;
    bool open = false;
    bool lost = false;
    bool lostReported = false;
    bool destroyed = false; // by another client (xdotool windowclose): nothing more is drawn into it
    GC gc = nullptr;
    std::vector<char> image; // the read-back path's rows, top first, in the visual's 32-bit pixels
    std::vector<int> sourceColumns; // per window column of the fitted frame: its frame column's byte offset
    bool held[256] = {};     // key codes down: a press of a held key is its auto-repeat
};
WindowState gWindow;

// The connection is gone (the server ended or the socket broke): Xlib calls this, then the exit
// handler; neither ends the process, every later call on the display returns at once.
int OnIOError(Display*)
{
    gWindow.lost = true;
    return 0;
}

void OnIOErrorExit(Display*, void*)
{
    gWindow.lost = true;
    SetEAGLWindowLost();
}

// A request the server refused (a window gone between two calls): logged, not fatal.
int OnProtocolError(Display* display, XErrorEvent* e)
{
    char text[128];
    XGetErrorText(display, e->error_code, text, sizeof(text));
    PrintConsole("desktop window: X request %d refused: %s\n", (int)e->request_code, text);
    return 0;
}

// The engine's key names of the keys a person plays with.
std::string KeyName(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return std::string(1, (char)('a' + (sym - XK_a)));
    if (sym >= XK_A && sym <= XK_Z)
        return std::string(1, (char)('a' + (sym - XK_A)));
    if (sym >= XK_0 && sym <= XK_9)
        return std::string(1, (char)('0' + (sym - XK_0)));
    if (sym >= XK_F1 && sym <= XK_F12)
        return "f" + std::to_string(1 + (sym - XK_F1));
    switch (sym)
    {
        case XK_Up: return "up";
        case XK_Down: return "down";
        case XK_Left: return "left";
        case XK_Right: return "right";
        case XK_space: return "space";
        case XK_Return:
        case XK_KP_Enter: return "return";
        case XK_Escape: return "escape";
        case XK_Shift_L: return "left shift";
        case XK_Shift_R: return "right shift";
        case XK_Control_L: return "left ctrl";
        case XK_Control_R: return "right ctrl";
        case XK_Alt_L: return "left alt";
        case XK_Alt_R: return "right alt";
        case XK_BackSpace: return "backspace";
        case XK_Tab: return "tab";
        case XK_Delete: return "delete";
        default: return std::string();
    }
}

unsigned Modifiers(unsigned state)
{
    unsigned m = 0;
    if (state & ShiftMask)
        m |= DesktopWindowEvent::kModifierShift;
    if (state & ControlMask)
        m |= DesktopWindowEvent::kModifierControl;
    return m;
}

// Latin-1 characters of a key press as UTF-8 (the keys' own text, without an input method).
std::string TypedText(XKeyEvent* key, KeySym& sym)
{
    char buffer[16];
    const int n = XLookupString(key, buffer, sizeof(buffer), &sym, nullptr);
    std::string out;
    for (int i = 0; i < n; ++i)
    {
        const unsigned char c = (unsigned char)buffer[i];
        if (c < 0x20 || c == 0x7f)
            continue;
        if (c < 0x80)
            out += (char)c;
        else
        {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
    return out;
}

void ReadBackToWindow(const unsigned char* rgba, int width, int height, void*)
{
    if (!gWindow.open || gWindow.lost || gWindow.destroyed || gWindow.depth < 24)
        return;
    // The rows bottom-up into the visual's 32-bit pixels top-down, fitted into the window as the
    // surface path's blit does (nearest pixels, black around a frame of another aspect).
    const int windowWidth = gWindow.width > 0 ? gWindow.width : width;
    const int windowHeight = gWindow.height > 0 ? gWindow.height : height;
    int fitX = 0, fitY = 0, fitWidth = windowWidth, fitHeight = windowHeight;
    FitEAGLFrameInWindow(width, height, windowWidth, windowHeight, fitX, fitY, fitWidth, fitHeight);
    const int top = windowHeight - fitY - fitHeight;
    gWindow.image.assign((size_t)windowWidth * (size_t)windowHeight * 4, 0);
    const Visual* v = gWindow.visual;
    const int rs = __builtin_ctzl(v->red_mask), gs = __builtin_ctzl(v->green_mask), bs = __builtin_ctzl(v->blue_mask);
    uint32_t* out = reinterpret_cast<uint32_t*>(gWindow.image.data());
    std::vector<int>& columns = gWindow.sourceColumns;
    columns.resize((size_t)fitWidth);
    for (int x = 0; x < fitWidth; ++x)
        columns[(size_t)x] = 4 * (int)((int64_t)x * width / fitWidth);
    for (int y = 0; y < fitHeight; ++y)
    {
        const int sourceY = (int)((int64_t)y * height / fitHeight);
        const unsigned char* row = rgba + (size_t)(height - 1 - sourceY) * (size_t)width * 4;
        uint32_t* dst = out + (size_t)(top + y) * (size_t)windowWidth + fitX;
        for (int x = 0; x < fitWidth; ++x)
        {
            const unsigned char* p = row + columns[(size_t)x];
            dst[x] = ((uint32_t)p[0] << rs) | ((uint32_t)p[1] << gs) | ((uint32_t)p[2] << bs);
        }
    }
    XImage* image = XCreateImage(gWindow.display, gWindow.visual, (unsigned)gWindow.depth, ZPixmap, 0, gWindow.image.data(),
                                 (unsigned)windowWidth, (unsigned)windowHeight, 32, windowWidth * 4);
    if (!image)
        return;
    XPutImage(gWindow.display, gWindow.window, gWindow.gc, image, 0, 0, 0, 0, (unsigned)windowWidth, (unsigned)windowHeight);
    image->data = nullptr; // the rows are ours
    XDestroyImage(image);
    XFlush(gWindow.display);
}

// Before a present: a connection with bytes or a hang-up waiting is read, which finds a server
// that went away (the I/O error handler then marks it lost) before GL draws over it.
bool ConnectionAlive(void*)
{
    if (!gWindow.display || gWindow.lost || gWindow.destroyed)
        return false;
    pollfd p;
    p.fd = ConnectionNumber(gWindow.display);
    p.events = POLLIN;
    p.revents = 0;
    if (poll(&p, 1, 0) > 0)
        XEventsQueued(gWindow.display, QueuedAfterReading);
    return !gWindow.lost && !gWindow.destroyed;
}

void SleepMilliseconds(long ms)
{
    timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&t, nullptr);
}
} // namespace

bool DesktopWindow::CanConnect(std::string& error)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
    {
        error = "DISPLAY is not set";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        error = std::string("no X server answers at DISPLAY=") + name;
        return false;
    }
    XCloseDisplay(display);
    return true;
}

bool DesktopWindow::Open(int width, int height, const std::string& title, std::string& error)
{
    if (gWindow.open)
    {
        error = "a window is open already";
        return false;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        error = "the screen's size " + std::to_string(width) + "x" + std::to_string(height) + " pixels is not a window's";
        return false;
    }
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
    {
        error = "DISPLAY is not set";
        return false;
    }
    XSetIOErrorHandler(&OnIOError);
    XSetErrorHandler(&OnProtocolError);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        error = std::string("no X server answers at DISPLAY=") + name;
        return false;
    }
    XSetIOErrorExitHandler(display, &OnIOErrorExit, nullptr);
    std::string eglError;
    if (!SetEAGLNativeDisplay(display, eglError))
    {
        error = eglError;
        XCloseDisplay(display);
        return false;
    }
    int visualId = GetEAGLWindowVisualID(3);
    if (visualId == 0)
        visualId = GetEAGLWindowVisualID(2);
    XVisualInfo wanted;
    memset(&wanted, 0, sizeof(wanted));
    wanted.visualid = (VisualID)visualId;
    int count = 0;
    XVisualInfo* info = visualId ? XGetVisualInfo(display, VisualIDMask, &wanted, &count) : nullptr;
    if (!info || count < 1)
    {
        if (info)
            XFree(info);
        error = "EGL offers no config that draws an X window with 8-8-8-8 colour, 24 depth and 8 stencil bits";
        std::string ignored;
        SetEAGLNativeDisplay(nullptr, ignored);
        XCloseDisplay(display);
        return false;
    }
    const Window root = RootWindow(display, info->screen);
    // A window larger than the X screen is scaled down, keeping its aspect: the frames are shown
    // fitted into it.
    const int screenWidth = DisplayWidth(display, info->screen), screenHeight = DisplayHeight(display, info->screen);
    if ((width > screenWidth || height > screenHeight) && screenWidth > 0 && screenHeight > 0)
    {
        const double factor = std::min(double(screenWidth) / width, double(screenHeight) / height);
        const int fitWidth = std::max(1, std::min(screenWidth, (int)(width * factor)));
        const int fitHeight = std::max(1, std::min(screenHeight, (int)(height * factor)));
        PrintConsole("desktop window: %dx%d pixels do not fit the X screen's %dx%d; the window is scaled down to %dx%d\n",
                     width, height, screenWidth, screenHeight, fitWidth, fitHeight);
        width = fitWidth;
        height = fitHeight;
    }
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof(attributes));
    attributes.colormap = XCreateColormap(display, root, info->visual, AllocNone);
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                            StructureNotifyMask | FocusChangeMask;
    const Window window = XCreateWindow(display, root, 0, 0, (unsigned)width, (unsigned)height, 0, info->depth, InputOutput,
                                        info->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    gWindow.visual = info->visual;
    gWindow.depth = info->depth;
    XFree(info);
    gWindow.display = display;
    gWindow.window = window;
    gWindow.width = width;
    gWindow.height = height;
    gWindow.lost = false;
    gWindow.lostReported = false;
    gWindow.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &gWindow.deleteWindow, 1);
    XClassHint* classHint = XAllocClassHint();
    if (classHint)
    {
        char resName[] = "vorel-player", resClass[] = "Vorel";
        classHint->res_name = resName;
        classHint->res_class = resClass;
        XSetClassHint(display, window, classHint);
        XFree(classHint);
    }
    gWindow.gc = XCreateGC(display, window, 0, nullptr);
    SetTitle(title);
    // Held keys repeat as presses only (no release between them).
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    XMapWindow(display, window);
    XFlush(display);
    // Mapped within two seconds, or the server is not one to play on.
    bool mapped = false;
    for (int i = 0; i < 200 && !mapped && !gWindow.lost; ++i)
    {
        XEvent e;
        while (!mapped && XCheckTypedWindowEvent(display, window, MapNotify, &e))
            mapped = true;
        if (!mapped)
            SleepMilliseconds(10);
    }
    if (!mapped)
    {
        error = gWindow.lost ? "the X server went away" : "the window was not mapped within 2 s";
        XDestroyWindow(display, window);
        gWindow = WindowState();
        std::string ignored;
        SetEAGLNativeDisplay(nullptr, ignored);
        return false;
    }
    gWindow.open = true;
    SetEAGLWindow((unsigned long)window, width, height);
    SetEAGLWindowReadBackSink(&ReadBackToWindow, nullptr);
    SetEAGLWindowAliveCheck(&ConnectionAlive, nullptr);
    return true;
}

bool DesktopWindow::IsOpen()
{
    return gWindow.open;
}

bool DesktopWindow::IsConnectionLost()
{
    return gWindow.lost;
}

int DesktopWindow::GetWidth()
{
    return gWindow.width;
}

int DesktopWindow::GetHeight()
{
    return gWindow.height;
}

void DesktopWindow::SetTitle(const std::string& title)
{
    if (!gWindow.display || gWindow.lost)
        return;
    XStoreName(gWindow.display, gWindow.window, title.c_str());
    const Atom utf8 = XInternAtom(gWindow.display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(gWindow.display, "_NET_WM_NAME", False);
    XChangeProperty(gWindow.display, gWindow.window, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), (int)title.size());
    XFlush(gWindow.display);
}

void DesktopWindow::Poll(std::vector<DesktopWindowEvent>& events)
{
    if (!gWindow.open)
        return;
    int resizedW = 0, resizedH = 0;
    while (!gWindow.lost && XPending(gWindow.display) > 0)
    {
        XEvent e;
        XNextEvent(gWindow.display, &e);
        if (gWindow.lost)
            break;
        DesktopWindowEvent out;
        switch (e.type)
        {
            case ButtonPress:
            case ButtonRelease:
                // Buttons 4 to 7 are the wheel's steps: no touch stands for them.
                if (e.xbutton.button < 1 || e.xbutton.button > 3)
                    continue;
                out.kind = e.type == ButtonPress ? DesktopWindowEvent::kButtonDown : DesktopWindowEvent::kButtonUp;
                out.button = (int)e.xbutton.button;
                out.x = e.xbutton.x;
                out.y = e.xbutton.y;
                out.modifiers = Modifiers(e.xbutton.state);
                break;
            case MotionNotify:
                out.kind = DesktopWindowEvent::kPointerMove;
                out.x = e.xmotion.x;
                out.y = e.xmotion.y;
                out.modifiers = Modifiers(e.xmotion.state);
                break;
            case KeyPress:
            case KeyRelease:
            {
                KeySym sym = 0;
                const std::string text = TypedText(&e.xkey, sym);
                const KeySym plain = XLookupKeysym(&e.xkey, 0);
                out.kind = e.type == KeyPress ? DesktopWindowEvent::kKeyDown : DesktopWindowEvent::kKeyUp;
                out.key = KeyName(plain);
                out.modifiers = Modifiers(e.xkey.state);
                const unsigned code = e.xkey.keycode & 0xff;
                if (e.type == KeyPress)
                {
                    out.text = text;
                    out.repeat = gWindow.held[code];
                }
                gWindow.held[code] = e.type == KeyPress;
                break;
            }
            case ConfigureNotify:
                if (e.xconfigure.window != gWindow.window)
                    continue;
                resizedW = e.xconfigure.width;
                resizedH = e.xconfigure.height;
                continue;
            case ClientMessage:
                if ((Atom)e.xclient.data.l[0] != gWindow.deleteWindow)
                    continue;
                out.kind = DesktopWindowEvent::kClose;
                break;
            case DestroyNotify:
                // Destroyed by another client: closed as by its close button, and never drawn again.
                if (e.xdestroywindow.window != gWindow.window)
                    continue;
                gWindow.destroyed = true;
                SetEAGLWindowLost();
                out.kind = DesktopWindowEvent::kClose;
                break;
            default: continue;
        }
        // A resize reported before this event comes first.
        if (resizedW > 0 && (resizedW != gWindow.width || resizedH != gWindow.height))
        {
            DesktopWindowEvent r;
            r.kind = DesktopWindowEvent::kResize;
            r.width = gWindow.width = resizedW;
            r.height = gWindow.height = resizedH;
            events.push_back(r);
            SetEAGLWindow((unsigned long)gWindow.window, resizedW, resizedH);
        }
        resizedW = resizedH = 0;
        events.push_back(out);
    }
    if (resizedW > 0 && (resizedW != gWindow.width || resizedH != gWindow.height) && !gWindow.lost)
    {
        DesktopWindowEvent r;
        r.kind = DesktopWindowEvent::kResize;
        r.width = gWindow.width = resizedW;
        r.height = gWindow.height = resizedH;
        events.push_back(r);
        SetEAGLWindow((unsigned long)gWindow.window, resizedW, resizedH);
    }
    if (gWindow.lost && !gWindow.lostReported)
    {
        gWindow.lostReported = true;
        SetEAGLWindowLost();
        DesktopWindowEvent l;
        l.kind = DesktopWindowEvent::kLost;
        events.push_back(l);
    }
}

void DesktopWindow::Close()
{
    if (!gWindow.open)
        return;
    SetEAGLWindowLayer(nullptr);
    SetEAGLWindowReadBackSink(nullptr, nullptr);
    SetEAGLWindowAliveCheck(nullptr, nullptr);
    if (!gWindow.lost)
    {
        SetEAGLWindow(0, 0, 0);
        XFreeGC(gWindow.display, gWindow.gc);
        if (!gWindow.destroyed)
            XDestroyWindow(gWindow.display, gWindow.window);
        XFlush(gWindow.display);
    }
    Display* display = gWindow.display;
    gWindow = WindowState();
    // The display stays: the GL contexts' EGL display is made on its connection.
    gWindow.display = display;
}
