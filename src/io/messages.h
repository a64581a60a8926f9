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

// The end of every run: no line end, the key is read right after it.
inline constexpr char kPressAnyKey[] = "\nPress any key to exit...";

}  // namespace qrv::msg
