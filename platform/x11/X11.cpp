namespace platform::x11 {}
