#pragma once

#include <xcb/xcb.h>

#include <initializer_list>

namespace TestSupport {

class X11TestServer;

// X11 keycodes of the evdev keymap that tests type.
namespace EvdevKeycode {
inline constexpr xcb_keycode_t escape = 9;
inline constexpr xcb_keycode_t r = 27;
inline constexpr xcb_keycode_t returnKey = 36;
inline constexpr xcb_keycode_t control = 37;
inline constexpr xcb_keycode_t a = 38;
inline constexpr xcb_keycode_t shift = 50;
inline constexpr xcb_keycode_t alt = 64;
inline constexpr xcb_keycode_t f5 = 71;
inline constexpr xcb_keycode_t f6 = 72;
inline constexpr xcb_keycode_t super = 133;
} // namespace EvdevKeycode

// Types through XTest, as a user would: the keys pressed in order, released
// in reverse, then a round trip so the server has them.
void typeChord(const X11TestServer& server, std::initializer_list<xcb_keycode_t> keys);

} // namespace TestSupport
