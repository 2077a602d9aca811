/* Stands for a downloaded library in the update tests. */
__declspec(dllexport) int UpdateSampleVersion(void) { return 1; }
