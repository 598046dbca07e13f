namespace platform::fake {}
