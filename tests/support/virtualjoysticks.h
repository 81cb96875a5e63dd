#pragma once

#include <SDL.h>

#include <QByteArray>
#include <QList>

// SDL virtual joysticks for tests: attached before the driver opens what SDL
// reports, detached again when the fixture goes. SDL's joystick subsystem is
// started once per process, as the web page does in the program.
class VirtualJoysticks
{
public:
    VirtualJoysticks()
    {
        static const bool started = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
        ok = started;
    }
    ~VirtualJoysticks() { detach_all(); }
    VirtualJoysticks(const VirtualJoysticks &) = delete;
    VirtualJoysticks &operator=(const VirtualJoysticks &) = delete;

    bool is_ready() const { return ok; }

    // Attaches a device; each product id gives its own GUID. Returns its index.
    int attach(const char *name, int axes, int buttons, Uint16 product, int hats = 0)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.vendor_id = 0x4c55;
        desc.product_id = product;
        desc.name = name;
        return SDL_JoystickAttachVirtualEx(&desc);
    }

    static void detach_all()
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

private:
    bool ok = false;
};
