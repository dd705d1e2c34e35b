// Runs one end-to-end case: the built Engine in a fresh temporary folder, its standard output,
// exit status and result files compared byte for byte with the case's expectations.
//
// A case is a text file of sections, each opened by a line beginning "=== ":
//   === args                 one argument per line, verbatim (no shell, no quoting)
//   === file NAME [MODS]     an input file; lines end in LF
//   === fifo NAME [MODS]     a named pipe whose writer sends these bytes once it is opened, then
//                            closes it (as process substitution gives); POSIX only
//   === stdin [MODS]         the Engine's standard input: a pipe that carries these bytes (without
//                            the section it is the null device)
//   === dir NAME             a folder holding one file (a result name that cannot be deleted)
//   === status N             the expected exit status (default 0)
//   === stdout [MODS]        the expected standard output
//   === stderr [MODS]        the expected standard error
//   === expect NAME [MODS]   the expected content of a file after the run
//   === absent NAME...       files that must not exist after the run
//   === files                the complete list of names in the folder after the run, one a line;
//                            a line holding "*" is a pattern ("*" any run of characters) that
//                            stands for exactly one name (for names with the process id)
//   === variant ARG          run the case again, fresh, with ARG appended; every expectation
//                            must hold again, except the "Options:" line of standard output
//   === platform NAME...     the case runs only on these platforms ("posix", "windows"); on
//                            any other it is skipped
// Expected texts are lines ended by CR LF, as the Engine writes every line. MODS:
//   crlf     (files) lines end in CR LF          noeol   the last line has no line end
//   escaped  \r \n \t \\ and \xHH in the lines stand for those bytes
//   base64   the lines are base64 (RFC 4648) of the bytes; for binary inputs such as a
//            compressed file
//   posix, windows   the section holds on that platform only (a section for each where the
//            two differ, e.g. a system error text)
// The platform is Windows when the engine's name ends in ".exe". With --launcher=PROGRAM the
// runner starts PROGRAM with the engine and its arguments (wine64 for morvane.exe on Linux).
// Lines starting with "#" before the first section are comments.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Section {
  std::string kind;
  std::vector<std::string> words;  // words of the header line after the kind
  std::vector<std::string> lines;
  bool has(const std::string& mod) const {
    return std::find(words.begin(), words.end(), mod) != words.end();
  }
};

std::string read_file(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::string decode_escapes(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    char c = line[++i];
    switch (c) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        std::string hex = line.substr(i + 1, 2);
        out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
        i += 2;
        break;
      }
      default: out += '\\'; out += c;
    }
  }
  return out;
}

std::string decode_base64(const std::vector<std::string>& lines) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const std::string& line : lines) {
    for (char c : line) {
      const size_t value = kAlphabet.find(c);
      if (value == std::string::npos) continue;  // "=" padding, blanks
      bits = (bits << 6) | static_cast<unsigned>(value);
      count += 6;
      if (count >= 8) {
        count -= 8;
        out += static_cast<char>((bits >> count) & 0xFF);
      }
    }
  }
  return out;
}

// The bytes a section stands for. `line_end` is used between and after lines.
std::string section_bytes(const Section& s, const std::string& line_end) {
  if (s.has("base64")) return decode_base64(s.lines);
  std::string out;
  for (size_t i = 0; i < s.lines.size(); ++i) {
    out += s.has("escaped") ? decode_escapes(s.lines[i]) : s.lines[i];
    if (i + 1 < s.lines.size() || !s.has("noeol")) out += line_end;
  }
  return out;
}

std::string visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n\n";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::vector<std::string> list_folder(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n != ".stdout" && n != ".stderr") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") remove_tree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Removes the "Options:" line (a variant adds an option to it).
std::string without_options_line(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Options:", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

std::string launcher;  // empty: the engine runs by itself

// A child that writes `bytes` to `fd` (already open), or to the named pipe `path` once a reader
// opens it, and ends; the runner kills it after the Engine has ended, in case it never read.
pid_t start_writer(int fd, const std::string& path, const std::string& bytes) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (fd < 0) fd = open(path.c_str(), O_WRONLY);
  for (size_t done = 0; fd >= 0 && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  _exit(0);
}

int run_once(const std::string& engine, const std::string& case_name,
             const std::vector<Section>& sections, const std::vector<std::string>& extra_args) {
  char templ[] = "/tmp/morvane-e2e-XXXXXX";
  if (mkdtemp(templ) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = templ;
  std::vector<std::string> args;
  if (!launcher.empty()) args.push_back(launcher);
  args.push_back(engine);
  int expected_status = 0;
  std::vector<pid_t> writers;
  int standard_input = -1;
  for (const Section& s : sections) {
    if (s.kind == "fifo") {
      const std::string path = dir + "/" + s.words.at(0);
      mkfifo(path.c_str(), 0600);
      writers.push_back(start_writer(-1, path, section_bytes(s, s.has("crlf") ? "\r\n" : "\n")));
    } else if (s.kind == "stdin") {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
      }
      signal(SIGPIPE, SIG_IGN);
      close(standard_input);
      standard_input = fds[0];
      // The writer has both ends; the read end it does not need goes at once.
      writers.push_back(start_writer(fds[1], "", section_bytes(s, s.has("crlf") ? "\r\n" : "\n")));
      close(fds[1]);
    }
  }
  for (const Section& s : sections) {
    if (s.kind == "args") {
      for (const std::string& line : s.lines) {
        args.push_back(s.has("escaped") ? decode_escapes(line) : line);
      }
    } else if (s.kind == "file") {
      write_file(dir + "/" + s.words.at(0), section_bytes(s, s.has("crlf") ? "\r\n" : "\n"));
    } else if (s.kind == "dir") {
      mkdir((dir + "/" + s.words.at(0)).c_str(), 0755);
      write_file(dir + "/" + s.words.at(0) + "/keep", "x\n");
    } else if (s.kind == "status") {
      expected_status = std::atoi(s.words.at(0).c_str());
    }
  }
  for (const std::string& a : extra_args) args.push_back(a);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = standard_input >= 0 ? standard_input : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(args[0].c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (standard_input >= 0) close(standard_input);
  for (pid_t writer : writers) {
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }

  std::vector<std::string> failures;
  std::string actual_stdout = read_file(dir + "/.stdout");
  std::string actual_stderr = read_file(dir + "/.stderr");
  if (status != expected_status) {
    failures.push_back("exit status " + std::to_string(status) + ", expected " +
                       std::to_string(expected_status));
  }
  bool stderr_checked = false;
  for (const Section& s : sections) {
    if (s.kind == "stdout" || s.kind == "stderr" || s.kind == "expect") {
      std::string expected = section_bytes(s, "\r\n");
      std::string actual;
      std::string what;
      if (s.kind == "expect") {
        bool ok = false;
        actual = read_file(dir + "/" + s.words.at(0), &ok);
        what = "file " + s.words.at(0);
        if (!ok) {
          failures.push_back(what + " does not exist");
          continue;
        }
      } else {
        actual = s.kind == "stdout" ? actual_stdout : actual_stderr;
        what = s.kind;
        if (s.kind == "stderr") stderr_checked = true;
      }
      if (s.kind == "stdout" && !extra_args.empty()) {
        expected = without_options_line(expected);
        actual = without_options_line(actual);
      }
      if (actual != expected) {
        failures.push_back(what + " differs.\n--- expected:\n" + visible(expected) +
                           "\n--- actual:\n" + visible(actual));
      }
    } else if (s.kind == "absent") {
      for (const std::string& name : s.words) {
        if (access((dir + "/" + name).c_str(), F_OK) == 0) failures.push_back(name + " exists");
      }
    } else if (s.kind == "files") {
      std::vector<std::string> expected;
      for (const std::string& line : s.lines) {
        if (!line.empty()) expected.push_back(line);
      }
      std::vector<std::string> actual = list_folder(dir);
      // A pattern line takes the name it matches (the first one not taken by another line).
      std::vector<bool> taken(actual.size(), false);
      for (std::string& name : expected) {
        if (name.find('*') == std::string::npos) continue;
        for (size_t i = 0; i < actual.size(); ++i) {
          if (!taken[i] && fnmatch(name.c_str(), actual[i].c_str(), FNM_NOESCAPE) == 0 &&
              std::find(expected.begin(), expected.end(), actual[i]) == expected.end()) {
            taken[i] = true;
            name = actual[i];
            break;
          }
        }
      }
      std::sort(expected.begin(), expected.end());
      if (actual != expected) {
        std::string text = "files in the folder differ.\n--- expected:\n";
        for (auto& n : expected) text += "  " + n + "\n";
        text += "--- actual:\n";
        for (auto& n : actual) text += "  " + n + "\n";
        failures.push_back(text);
      }
    }
  }
  if (!stderr_checked && !actual_stderr.empty()) {
    failures.push_back("unexpected standard error:\n" + visible(actual_stderr));
  }

  if (failures.empty()) {
    remove_tree(dir);
    return 0;
  }
  std::cerr << "FAIL " << case_name;
  for (const std::string& a : extra_args) std::cerr << " (variant " << a << ")";
  std::cerr << " in " << dir << "\n";
  for (const std::string& f : failures) std::cerr << "  " << f << "\n";
  std::cerr << "--- actual stdout:\n" << visible(actual_stdout) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--launcher=", 11) == 0) {
    launcher = argv[1] + 11;
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::cerr << "usage: e2e_runner [--launcher=PROGRAM] <engine> <case file>\n";
    return 2;
  }
  std::string engine = argv[1];
  const std::string suffix = ".exe";
  const bool windows = engine.size() > suffix.size() &&
                       engine.compare(engine.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string platform = windows ? "windows" : "posix";
  const std::string other_platform = windows ? "posix" : "windows";
  if (engine[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) engine = std::string(cwd) + "/" + engine;
  }
  bool ok = false;
  std::string text = read_file(argv[2], &ok);
  if (!ok) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 2;
  }
  std::vector<Section> sections;
  std::vector<std::string> variants;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (line.rfind("=== ", 0) == 0) {
      Section s;
      std::vector<std::string> words = split_words(line.substr(4));
      s.kind = words.empty() ? "" : words[0];
      s.words.assign(words.begin() + (words.empty() ? 0 : 1), words.end());
      if (s.kind == "variant") {
        variants.push_back(line.substr(line.find("variant") + 8));
        continue;
      }
      if (s.kind == "platform" && !s.has(platform)) {
        std::cout << "skipped: " << argv[2] << " does not run on " << platform << "\n";
        return 0;
      }
      sections.push_back(std::move(s));
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    }
  }
  // Sections of the other platform are left out; their lines went with them.
  sections.erase(std::remove_if(sections.begin(), sections.end(),
                                [&](const Section& s) { return s.has(other_platform); }),
                 sections.end());
  int failed = run_once(engine, argv[2], sections, {});
  for (const std::string& v : variants) failed |= run_once(engine, argv[2], sections, {v});
  return failed;
}
