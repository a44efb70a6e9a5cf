#pragma once
// SDL key codes to the host's key codes. Internal to host/window.
#include <SDL2/SDL_keycode.h>

#include "host/input/KeyCode.h"

namespace host {

KeyCode KeyFromSdl(SDL_Keycode key);

}  // namespace host
