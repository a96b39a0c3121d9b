// Sanitizer builds only: shared libraries stay loaded until the process ends. SDL and Mesa
// unload their drivers on shut-down, and allocations those drivers never free would then show
// in leak reports as "<unknown module>", impossible to tell apart from a leak of ours or to
// suppress by name (cmake/lsan.supp names them).
extern "C" int dlclose(void*) { return 0; }
