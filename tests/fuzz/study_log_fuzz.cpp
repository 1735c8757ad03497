// libFuzzer target for the reader of the study log and what --stats and
// --svg make of it. Invariants: any bytes, fed whole or in two pieces split
// anywhere, give the same lines; the lines and the picture are valid UTF-8;
// the chart stays within 80 columns; the picture has no script and no
// reference outside itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp850.h"
#include "store/history.h"

namespace {

void CheckUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();)
    if (NextUtf8(text, pos) == 0xFFFD) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int32_t today = DayNumber(2027, 1, 5);
  auto read = [](std::string_view a, std::string_view b) {
    StudyHistory h(FailureCounts{{"a > b", 0}, {"Blue > Azul", 0}});
    h.Feed(a);
    h.Feed(b);
    h.Finish();
    return h;
  };
  const StudyHistory whole = read(bytes, {});
  const std::string text = HistoryText(whole, today, 20, true);
  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  if (HistoryText(read(bytes.substr(0, cut), bytes.substr(cut)), today, 20, true) != text) std::abort();
  CheckUtf8(text);
  const std::string chart = HistoryChart(whole, today, false);
  for (size_t at = 0, end; at < chart.size(); at = end + 1) {
    end = chart.find('\n', at);
    std::string line = chart.substr(at, end - at);
    size_t columns = 0;
    for (size_t pos = 0; pos < line.size(); ++columns) NextUtf8(line, pos);
    if (columns > 80) std::abort();
  }
  const std::string svg = HistorySvg(whole, true, today, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
  CheckUtf8(svg);
  if (svg.find("<script") != std::string::npos || svg.find("href") != std::string::npos) std::abort();
  return 0;
}
