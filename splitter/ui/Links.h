// The author's name and the addresses the links open, in one place. Neutral placeholders:
// set the real ones here.
#pragma once

#include <string>

namespace links {

inline const char kAuthorName[] = "Velkan team";  // fits right of the picture
inline const char kAuthorMail[] = "velkan@example.org";
inline const char kMailSubject[] = "from 'Tessaly' freeware...";
inline const char kDonatePage[] = "https://example.org/velkan/donate";
inline const char kOtherProgramsPage[] = "https://example.com/freeware/";

// The "mailto:" link to the author with the subject; spaces are written as %20, as a URL may
// not hold them raw.
inline std::string MailLink() {
  std::string link = std::string("mailto:") + kAuthorMail + "?subject=";
  for (const char* p = kMailSubject; *p; ++p) {
    if (*p == ' ')
      link += "%20";
    else
      link += *p;
  }
  return link;
}

}  // namespace links
