/*
 * Lets the parser read from a function: each read calls it once and advances the position by the
 * count it returns.
 */
#include "xml/ReaderInputSource.h"

#include <xercesc/util/BinInputStream.hpp>

using namespace xercesc;

namespace {

class ReaderStream : public BinInputStream {
public:
    explicit ReaderStream(const ReaderInputSource::Reader& read) : read_(read) {}
    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        const std::size_t n = read_(reinterpret_cast<char*>(toFill), maxToRead);
        position_ += n;
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    // Bound to the caller's function itself, not to the source object, which may be destroyed
    // first.
    const ReaderInputSource::Reader& read_;
    XMLFilePos position_ = 0;
};

} // namespace

ReaderInputSource::ReaderInputSource(const Reader& read, const XMLCh* systemId)
    : InputSource(systemId), read_(read) {}

BinInputStream* ReaderInputSource::makeStream() const {
    // The caller owns the stream; a second one carries on where the function stands, as nothing
    // here rewinds it.
    return new ReaderStream(read_);
}
