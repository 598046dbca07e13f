// Out-of-line pieces of the platform interfaces live beside their headers; this file keeps the
// library non-empty while the interfaces are header-only.
namespace platform {}
