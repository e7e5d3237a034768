// The reader's link patterns: web addresses (groups: 1 protocol or "www.", 3 host, 5 port, 6 path,
// 9 query, 11 fragment) and e-mail addresses. The HTML export turns their matches into links and
// the PDF export underlines them and puts link annotations over them.
#pragma once

namespace textreader {

inline constexpr const char* kUrlPattern =
    R"((?i)((FTP|HTTP)://|www\.)([\w\d\-]+(\.[\w\d\-]+)+)(:\d\d?\d?\d?\d?)?(((/[%+\w\d\-\\\.]*)+)*))"
    R"((\?[^\s=&]+=[^\s=&]+(&[^\s=&]+=[^\s=&]+)*)?(#[\w\d\-%+]+)?)";
inline constexpr const char* kMailPattern = R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)";

}  // namespace textreader
