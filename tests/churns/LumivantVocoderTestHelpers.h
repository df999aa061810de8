#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"

// Byte buffers, streams over them and captured message boxes for the tests
// of the vocoder core's chunks.
namespace vocodertest {

using Bytes = std::vector<uint8_t>;

// The bytes `write` puts into a fresh growing memory stream of the byte order.
inline Bytes written(const std::function<void(Stream_GP&)>& write, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP stream;
    stream.create(Storage_GP::kModeWrite, 64, 1024);
    stream.setByteOrder(order);
    write(stream);
    const auto* data = stream.getMemoryStorage().getBuffer();
    const int32_t size = stream.getStorage()->tell();
    return Bytes(data, data + (size > 0 ? size : 0));
}

// A read-only stream over bytes that must outlive it.
class Reader
{
public:
    explicit Reader(const Bytes& bytes, uint32_t order = Stream_GP::kLittleEndian)
    {
        stream.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.setByteOrder(order);
    }
    int32_t position() { return stream.getStorage()->tell(); }

    MemoryStream_GP stream;
};

// Every message box shown while it lives, answered with OK.
class MessageLog
{
public:
    MessageLog()
        : handler_([this](const Message_GP::Box& box) {
              texts.push_back(box.text);
              buttons.push_back(box.buttons);
              return static_cast<int>(Message_GP::answerOk);
          })
    {
    }

    std::vector<std::string> texts;
    std::vector<int> buttons;

private:
    Message_GP::ScopedHandler handler_;
};

} // namespace vocodertest
