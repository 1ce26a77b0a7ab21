// coawait-check <folder>...: finds co_await expressions that create closure or
// aggregate temporaries, which g++ 12 destroys twice (a capture such as a
// Ref<T> or shared_ptr then loses a count it never had). Such code must build
// the awaited routine or condition in a local first:
//
//   auto wait = WaitUntil([ref] { return ref->done; });
//   co_await std::move(wait);
//
// Prints "file:line: ..." per finding and exits 1 when there is any, 2 on a
// bad argument, 0 otherwise.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Blanks comments, string and character literals (keeping line breaks), so
// that the scan sees code only.
std::string CodeOnly(const std::string& text) {
  std::string out = text;
  enum { Code, Line, Block, Str, Chr, Raw } state = Code;
  std::string rawEnd;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    char n = i + 1 < out.size() ? out[i + 1] : '\0';
    switch (state) {
      case Code:
        if (c == '/' && n == '/') {
          state = Line;
          out[i] = ' ';
        } else if (c == '/' && n == '*') {
          state = Block;
          out[i] = ' ';
        } else if (c == 'R' && n == '"' && (i == 0 || !(isalnum(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '_'))) {
          size_t open = out.find('(', i + 2);
          if (open == std::string::npos) break;
          rawEnd = ")" + out.substr(i + 2, open - i - 2) + "\"";
          state = Raw;
          i = open;
        } else if (c == '"') {
          state = Str;
        } else if (c == '\'' && !(i > 0 && isxdigit(static_cast<unsigned char>(out[i - 1])))) {
          state = Chr;  // digit separators (1'000) are not literals
        }
        break;
      case Line:
        if (c == '\n') state = Code; else out[i] = ' ';
        break;
      case Block:
        if (c == '*' && n == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case Str:
      case Chr:
        if (c == '\\') {
          out[i] = ' ';
          if (i + 1 < out.size() && out[i + 1] != '\n') out[++i] = ' ';
        } else if ((state == Str && c == '"') || (state == Chr && c == '\'')) {
          state = Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case Raw:
        if (out.compare(i, rawEnd.size(), rawEnd) == 0) {
          i += rawEnd.size() - 1;
          state = Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

bool IsIdent(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The reason an expression is unsafe, or empty.
std::string Finding(const std::string& expr) {
  for (size_t i = 0; i < expr.size(); ++i) {
    if (expr[i] == '[') {
      // A lambda introducer: "[captures]" followed by "(", "{", "mutable" or "->".
      // An empty capture list makes a trivially destructible closure.
      if (i > 0 && (IsIdent(expr[i - 1]) || expr[i - 1] == ']' || expr[i - 1] == ')')) continue;  // subscript
      size_t close = expr.find(']', i);
      if (close == std::string::npos) return {};
      std::string captures = expr.substr(i + 1, close - i - 1);
      size_t k = close + 1;
      while (k < expr.size() && isspace(static_cast<unsigned char>(expr[k]))) ++k;
      bool lambda = k < expr.size() && (expr[k] == '(' || expr[k] == '{' || expr.compare(k, 7, "mutable") == 0 ||
                                        expr.compare(k, 2, "->") == 0);
      if (!lambda) continue;
      if (captures.find_first_not_of(" \t\n") != std::string::npos) return "a lambda with captures";
      // A capture-less lambda is harmless; its body is not part of the expression.
      size_t body = expr.find('{', close);
      if (body == std::string::npos) return {};
      int depth = 0;
      for (i = body; i < expr.size(); ++i) {
        if (expr[i] == '{') ++depth;
        else if (expr[i] == '}' && --depth == 0) break;
      }
    } else if (expr[i] == '{' && i > 0) {
      // A braced temporary "Type{...}" with content.
      size_t j = i;
      while (j > 0 && isspace(static_cast<unsigned char>(expr[j - 1]))) --j;
      if (j == 0 || !(IsIdent(expr[j - 1]) || expr[j - 1] == '>')) continue;
      // "-> Type {" is a lambda's body after its return type, not a temporary.
      size_t t = j;
      while (t > 0 && (IsIdent(expr[t - 1]) || expr[t - 1] == ':' || expr[t - 1] == '<' || expr[t - 1] == '>')) --t;
      while (t > 0 && isspace(static_cast<unsigned char>(expr[t - 1]))) --t;
      if (t >= 2 && expr[t - 1] == '>' && expr[t - 2] == '-') continue;
      size_t k = i + 1;
      while (k < expr.size() && isspace(static_cast<unsigned char>(expr[k]))) ++k;
      if (k < expr.size() && expr[k] != '}') return "a braced temporary";
    }
  }
  return {};
}

int CheckFile(const fs::path& file, std::ostream& out) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string code = CodeOnly(buffer.str());
  int found = 0;
  for (size_t pos = code.find("co_await"); pos != std::string::npos; pos = code.find("co_await", pos + 8)) {
    if ((pos > 0 && IsIdent(code[pos - 1])) || (pos + 8 < code.size() && IsIdent(code[pos + 8]))) continue;
    // The expression ends at the ';' or ')' that closes it at depth 0.
    int depth = 0;
    size_t end = pos + 8;
    for (; end < code.size(); ++end) {
      char c = code[end];
      if (c == '(' || c == '[' || c == '{') ++depth;
      else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ';' && depth == 0) {
        break;
      }
    }
    std::string reason = Finding(code.substr(pos + 8, end - pos - 8));
    if (reason.empty()) continue;
    size_t line = 1 + static_cast<size_t>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
    out << file.string() << ":" << line << ": co_await over " << reason
        << " (destroyed twice by g++ 12): build it in a local first\n";
    ++found;
  }
  return found;
}

bool Skipped(const fs::path& dir) {
  const std::string name = dir.filename().string();
  return name.rfind("build", 0) == 0 || name == ".git" || name == "node_modules" || name == "testdata";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: coawait-check <folder or file>...\n";
    return 2;
  }
  int found = 0;
  for (int a = 1; a < argc; ++a) {
    fs::path root(argv[a]);
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) {
      found += CheckFile(root, std::cout);
      continue;
    }
    if (!fs::is_directory(root, ec)) {
      std::cerr << "coawait-check: no such folder or file: " << root.string() << "\n";
      return 2;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_directory() && Skipped(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp")) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) found += CheckFile(f, std::cout);
  }
  std::cout << "coawait-check: " << found << " problem" << (found == 1 ? "" : "s") << "\n";
  return found == 0 ? 0 : 1;
}
