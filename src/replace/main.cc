// qrvreplace: backs up "Qrvdata.sds" in the current directory and the
// autosave's, copies the certified clean "Qrvdata.out" into the autosave
// folder and swaps it with Qrvdata.sds. Arguments are ignored.
#include "replace/replace.h"

int main() { return static_cast<int>(qrv::runReplacer()); }
