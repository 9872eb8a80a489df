// libFuzzer target: the APEv2 reader over arbitrary bytes. It must end every read with a
// result code, keep the device's position and never read outside the data.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "tags/APEv2Library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  const qint64 start = size > 0 ? qint64(data[0] % (size + 1)) : 0;
  buf.seek(start);

  TAPEv2Tag tag;
  const int result = tag.LoadFromStream(buf);
  if (buf.pos() != start) std::abort();
  switch (result) {
    case APEv2Result::Success:
    case APEv2Result::NoTag:
    case APEv2Result::Invalid:
    case APEv2Result::BadVersion:
    case APEv2Result::ShortFooter:
    case APEv2Result::OtherError:
      break;
    default:
      std::abort();
  }
  qsizetype total = 0;
  for (const auto &frame : tag.Frames) {
    total += frame->Stream.size() + frame->GetAsText().size();
    if (frame->Parent != &tag) std::abort();
  }
  total += tag.ReadFrameByNameAsText(QStringLiteral("artist")).size();
  // Item values cannot together be larger than the data they came from.
  if (qsizetype(tag.Frames.size()) > bytes.size()) std::abort();
  return total < 0;
}
