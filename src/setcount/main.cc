// qrvsetcount: writes the number of objects in "Qrvdata.out", in the current
// directory, into its header, so that the cleaned database needs no hand
// edit. Arguments are ignored.
#include "setcount/set_count.h"

int main() { return static_cast<int>(qrv::runCountSetter()); }
