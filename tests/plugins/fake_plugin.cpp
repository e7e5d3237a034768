// Plug-ins built only for the host tests. FAKE_WRONG_CODE answers GetInfo with a code other than
// the acceptance code; FAKE_CLAIMS_TXT is accepted and claims TXT (already claimed by the reader)
// and DOC, with a menu command.
#include "plugins/orv_plugin.h"

extern "C" {

ORV_PLUGIN_EXPORT void GetInfo(unsigned char* name, uint32_t* version, uint32_t* caps) {
#ifdef FAKE_WRONG_CODE
  *version = ORV_PLUGIN_ACCEPT ^ 1u;
#else
  *version = ORV_PLUGIN_ACCEPT;
#endif
  *caps = ORV_CAP_OPENS_FILES | ORV_CAP_MENU_COMMAND;
  OrvPutShortCString(name, "Fake claimant");
}

ORV_PLUGIN_EXPORT void InRunExt(unsigned char* list) {
  OrvPutShortCString(list, "TXT|Fake text|DOC|Fake doc");
}

int g_runs = 0;
int g_opens = 0;
ORV_PLUGIN_EXPORT void Run(const unsigned char*) { ++g_runs; }
ORV_PLUGIN_EXPORT void Openmod(void) { ++g_opens; }
// Read back by the tests: how often Run and Openmod were called.
ORV_PLUGIN_EXPORT int FakeRuns(void) { return g_runs; }
ORV_PLUGIN_EXPORT int FakeOpens(void) { return g_opens; }

}  // extern "C"
