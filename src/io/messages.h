// The console texts that both programs write in the same words: the counts,
// the error lines of the codes they share and the prompt that ends every run. Each
// program's other texts are its own (run/messages.h, setcount/messages.h).
// A "{name}" stands for a number written there in plain decimal
// (console.h). The texts are the programs' interface: tests compare them byte for byte.
#pragma once

namespace qrv::msg {

// The header's count of a database, then the count of its tags.
inline constexpr char kHeaderCount[] = "Info:   Database object count: {count}\n";
inline constexpr char kFileCount[] = "Info:   File object count: {count}\n";

inline constexpr char kError1[] = "Fatal:  Error (-1) encountered. Shutting down.\n";
inline constexpr char kError6[] = "Fatal:  Error (-6) encountered. Shutting down.\n";

// Qrvdata.sds written, cut or replaced by another program while a run used
// it, then what that left of Qrvdata.out; or held open by one for writing.
inline constexpr char kInputChanged[] =
    "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
    "        server?) wrote to it. Stop the server, then run qrvclean again.\n";
inline constexpr char kInputCutShort[] =
    "Fatal:  Qrvdata.sds was cut short while it was being cleaned: another program (the\n"
    "        server?) rewrote it. Stop the server, then run qrvclean again.\n";
inline constexpr char kInputReplaced[] =
    "Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the\n"
    "        server?) saved a new one. Stop the server, then run qrvclean again.\n";
inline constexpr char kOutputUntouched[] = "        Qrvdata.out was left as it was.\n";
inline constexpr char kNoOutputLeft[] = "        There is no Qrvdata.out now.\n";
inline constexpr char kInputInUse[] =
    "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
    "        Nothing was read or written. Stop the server, then run this again.\n";

// The end of every run: no line end, the key is read right after it.
inline constexpr char kPressAnyKey[] = "\nPress any key to exit...";

}  // namespace qrv::msg
