// The five-byte tag at the start of every content file and of the preset in
// the host chunk, which sets the byte order of everything after it; read
// here with the word that follows it.
#include "FuzzReader.h"
#include "Lumivant APP/SibrantAppFiles.h"

namespace {

struct ByteOrderTag
{
    struct Object
    {
        std::uint32_t order = Stream_GP::kLittleEndian;
        std::uint32_t value = 0;
    };
    // A tag decides the order alone, so what was read is written again exactly.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::exact;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(2, [](Object& o, int v) {
            o.order = v == 0 ? Stream_GP::kLittleEndian : Stream_GP::kBigEndian;
            o.value = 0x01020304u;
        });
    }
    static bool read(Object& o, Stream_GP& s)
    {
        if (!checkByteOrderTag(s))
            return false;
        const std::uint32_t value = s.readUInt32();
        if (s.hasFailed() || s.getStorage()->getState() == Storage_GP::kStateError)
            return false;
        o.order = s.getByteOrder();
        o.value = value;
        return true;
    }
    // The tag a writer of that byte order leaves, then the word in its order.
    static void write(Object& o, Stream_GP& s)
    {
        if (o.order == Stream_GP::kLittleEndian) {
            writeByteOrderTag(s);
        } else {
            s.writeBytes(kSwappedByteOrderTag, kByteOrderTagLength);
            s.setByteOrder(Stream_GP::kBigEndian);
        }
        s.writeUInt32(o.value);
    }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(ByteOrderTag)
