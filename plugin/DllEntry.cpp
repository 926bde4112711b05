// The DLL's entry point. The state needs no set-up (it is constant-initialised) and the plug-in
// keeps no resources, so every reason the system calls for simply succeeds.
extern "C" __attribute__((externally_visible)) int __stdcall DllEntry(void* /*module*/,
                                                                      unsigned long /*reason*/,
                                                                      void* /*reserved*/) {
    return 1;
}
