// par2cmdline (Debian package par2) run on files in a temporary folder, for the tests that
// show that par2 tools read what Velkan writes. Natively only: under Wine these tests skip.
#pragma once

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct Par2Folder {
  std::string path;
  Par2Folder() {
    char t[] = "/tmp/velkan-par2-XXXXXX";
    path = mkdtemp(t);
  }
  ~Par2Folder() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
  void Put(const std::string& name, const std::string& data) const {
    std::ofstream(path + "/" + name, std::ios::binary) << data;
  }
  std::string Get(const std::string& name) const {
    std::ifstream f(path + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // par2's exit code for `par2 args` run in the folder (its output in the folder's log).
  int Par2(const std::string& args) const {
    int rc = std::system(("cd '" + path + "' && par2 " + args + " >>par2.log 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

inline bool HavePar2() { return std::system("par2 -V >/dev/null 2>&1") == 0; }

#endif
