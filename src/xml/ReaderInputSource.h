#pragma once

#include <cstddef>
#include <functional>
#include <xercesc/sax/InputSource.hpp>

/// A parser's input that pulls its bytes from a function as the parser asks for them (a
/// document inflated or received while it is read). The function is held by reference: it
/// must outlive the parse.
class ReaderInputSource : public xercesc::InputSource {
public:
    /// Fills up to `size` bytes and returns how many it gave; 0 at the end.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;

    ReaderInputSource(const Reader& read, const XMLCh* systemId);
    xercesc::BinInputStream* makeStream() const override;

private:
    const Reader& read_;
};
