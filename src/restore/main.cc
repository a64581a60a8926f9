// qrvrestore: puts back the newest backup of "Qrvdata.sds" in the current
// directory, and the autosave's of the same qrvreplace run, while each file
// is still the clean qrvreplace put there. Arguments are ignored.
#include "restore/restore.h"

int main() { return static_cast<int>(qrv::runRestorer()); }
