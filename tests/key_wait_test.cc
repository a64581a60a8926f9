// The key wait, through a pseudo-terminal: the program runs in an empty
// folder (so it ends with code -1 at once) as the terminal's foreground job,
// the way an operator starts it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"

namespace qrv::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string screen;

  // Runs `script` under sh in `dir`, on a new pseudo-terminal.
  Terminal(const std::string& dir, const std::string& script) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      setenv("QRVCLEAN", QRVCLEAN_PATH, 1);
      setenv("QRVSETCOUNT", QRVSETCOUNT_PATH, 1);
      setenv("QRV_SEAMS", QRV_SEAMS_PATH, 1);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(121);
    }
  }
  ~Terminal() {
    if (pid > 0) {
      // The shell and the program it runs: forkpty made them a group.
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  // Reads what the terminal shows until `text` appears or time runs out.
  bool waitFor(const std::string& text, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (screen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[1024];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  bool running() { return waitpid(pid, nullptr, WNOHANG) == 0; }
};

// Saves the terminal settings before and after the program, prints its exit
// status, then shows whatever input is left over (a spilled escape sequence).
const char kScript[] =
    "stty -g > before; \"$QRVCLEAN\"; echo \"[rc=$?]\"; stty -g > after; "
    "stty raw -echo min 0 time 3; printf '[left:'; head -c 16; printf ']'; stty \"$(cat before)\"; "
    "echo '[end]'";

TEST(KeyWait, WaitsForOneKeyWithoutEchoAndRestoresTheTerminal) {
  const struct {
    const char* name;
    std::string key;
    std::string left;  // what the wait must leave unread
  } kCases[] = {
      {"letter", "x", ""},
      {"Enter", "\r", ""},
      {"Ctrl+C", "\x03", ""},
      {"cursor key", "\x1b[A", ""},
      {"function key", "\x1bOP", ""},
      {"Ctrl+Z", "\x1a", ""},
      {"a letter, then another", "xy", "y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Terminal term(dir.path, kScript);
    ASSERT_TRUE(term.waitFor("Press any key to exit...")) << c.name << term.screen;
    usleep(300 * 1000);
    EXPECT_TRUE(term.running()) << c.name << ": did not wait";
    const size_t promptEnd = term.screen.size();
    term.type(c.key);
    ASSERT_TRUE(term.waitFor("[end]")) << c.name << term.screen;
    const std::string after = term.screen.substr(promptEnd);
    // Killed by Ctrl+C or stopped by Ctrl+Z would not give the run's own code.
    EXPECT_EQ(after.rfind("[rc=255]", 0), 0u) << c.name << ": " << after;
    EXPECT_NE(after.find("[left:" + c.left + "]"), std::string::npos) << c.name << ": " << after;
    EXPECT_EQ(readFile(dir.file("before")), readFile(dir.file("after"))) << c.name;
  }
}

// The end of the terminal's input ends the wait, also while errno still
// holds the EINTR of a read before it: the run ends with its own code.
TEST(KeyWait, EndOfInputAfterAnInterruptedReadEndsTheWait) {
  TempDir dir;
  Terminal term(dir.path,
                "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=\"$QRV_SEAMS\" "
                "QRV_TTY_END=eintr \"$QRVCLEAN\"; echo \"[rc=$?]\"");
  EXPECT_TRUE(term.waitFor("[rc=255]")) << term.screen;
}

// qrvsetcount waits the same way, after a success and after a refusal.
TEST(KeyWait, CountSetterWaitsAtTheEndOfEveryPath) {
  const struct {
    const char* name;
    bool withFile;
    const char* code;
  } kCases[] = {{"count written", true, "[rc=0]"}, {"Qrvdata.out missing", false, "[rc=255]"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.withFile) {
      writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(gen::smallShape(2)));
      ASSERT_EQ(runCleaner(dir.path).status, 0) << c.name;
    }
    Terminal term(dir.path, "\"$QRVSETCOUNT\"; echo \"[rc=$?]\"; echo '[end]'");
    ASSERT_TRUE(term.waitFor("Press any key to exit...")) << c.name << term.screen;
    usleep(300 * 1000);
    EXPECT_TRUE(term.running()) << c.name << ": did not wait";
    EXPECT_EQ(term.screen.find("[rc="), std::string::npos) << c.name << ": did not wait";
    term.type("x");
    ASSERT_TRUE(term.waitFor("[end]")) << c.name << term.screen;
    EXPECT_NE(term.screen.find(c.code), std::string::npos) << c.name << ": " << term.screen;
  }
}

// A window left open at the prompt holds the folder no longer: the next
// program runs there while the first still waits for its key.
TEST(KeyWait, TheFolderIsFreeWhileAProgramWaitsForItsKey) {
  TempDir dir;
  writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(gen::smallShape(3)));
  Terminal term(dir.path, "\"$QRVCLEAN\"; echo \"[rc=$?]\"; echo '[end]'");
  ASSERT_TRUE(term.waitFor("Press any key to exit...")) << term.screen;
  EXPECT_TRUE(term.running());
  const RunResult next = runSetter(dir.path);
  EXPECT_EQ(next.status, 0) << next.out;
  term.type("x");
  ASSERT_TRUE(term.waitFor("[end]")) << term.screen;
  EXPECT_NE(term.screen.find("[rc=0]"), std::string::npos) << term.screen;
}

TEST(KeyWait, KeyPressedWhileWorkingEndsTheWaitAfterThePrompt) {
  TempDir dir;
  // The key arrives while the shell is still starting the program.
  Terminal term(dir.path, std::string("sleep 0.5; ") + kScript);
  term.type("k");
  ASSERT_TRUE(term.waitFor("[end]", 5000)) << term.screen;
  const size_t prompt = term.screen.find("Press any key to exit...");
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_NE(term.screen.find("[rc=255]", prompt), std::string::npos) << term.screen;
  EXPECT_EQ(readFile(dir.file("before")), readFile(dir.file("after")));
}

TEST(KeyWait, MessagesAreVisibleBeforeTheKeyIsRead) {
  TempDir dir;
  Terminal term(dir.path, kScript);
  ASSERT_TRUE(term.waitFor("Press any key to exit..."));
  EXPECT_NE(term.screen.find("Fatal:  Error (-1) encountered. Shutting down."), std::string::npos);
  term.type("q");
  EXPECT_TRUE(term.waitFor("[end]"));
}

TEST(Console, EachMessageIsVisibleBeforeTheNextStageRuns) {
  TempDir dir;
  // Large enough that the clean takes a good part of a second after its
  // opening lines, even with huge pages: a reader held up for less than that
  // still sees the lines arrive apart.
  writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(gen::shapeForSize(64 << 20, 4)));
  // Into a pipe the stream is fully buffered: only the run's own flushes
  // send a message on before the run ends.
  const std::string command =
      "cd '" + dir.path + "' && exec setsid \"$QRVCLEAN\" </dev/null 2>/dev/null";
  setenv("QRVCLEAN", QRVCLEAN_PATH, 1);
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string seen;
  char buffer[4096];
  while (seen.find("please wait...\n") == std::string::npos) {
    const ssize_t n = read(fileno(run), buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_NE(seen.find("Info:   Database clean is in progress...\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Info:   Getting new object count"), std::string::npos)
      << "the cleaning stage's lines came only with the end of the run";
  while (fgets(buffer, sizeof buffer, run) != nullptr) {
  }
  EXPECT_EQ(pclose(run), 0);
}

}  // namespace
}  // namespace qrv::test
