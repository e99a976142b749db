/*
 * Speaks the server side of the WebSocket protocol over an already upgraded connection and plays
 * scripted answers. Bytes collect in one buffer, are cut into frames, and text frames are joined
 * into messages; the peer turns a message into a script, whose steps are sent before the next
 * frame is read. Frames in both directions are reported to the peer. A false result from a send,
 * an answer or a script means the session is over and passes up to the main loop, which returns.
 * The handshake value and the request check are separate functions that need no session.
 */
#include "WebSocketSession.h"

#include "Json.h"

#include <Poco/Base64Encoder.h>
#include <Poco/SHA1Engine.h>

#include <sstream>

namespace kafake {

namespace {

// Frame opcodes of the protocol. Those from 8 up are control frames, which the session tests with
// `opcode >= 8`.
constexpr int kContinuation = 0;
constexpr int kText = 1;
constexpr int kBinary = 2;
constexpr int kClose = 8;
constexpr int kPing = 9;
constexpr int kPong = 10;

/// Client frames and messages above this size end the connection with 1009.
constexpr std::size_t kMaxMessage = 16u * 1024u * 1024u;
/// The client's limit for a server frame's payload.
constexpr std::size_t kFrameLimit = 1024;
constexpr auto kCloseWait = std::chrono::seconds(2);

// The length has three forms: one byte below 126, the marker 126 with two bytes below 65536, and
// the marker 127 with eight bytes. A payload of 1024 bytes gets 126, 4, 0. The mask bit stays
// clear, as server frames are not masked.
std::string encodeFrame(int opcode, const std::string& payload, bool fin = true) {
    std::string out;
    out += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const std::size_t n = payload.size();
    if (n < 126) {
        out += static_cast<char>(n);
    } else if (n < 65536) {
        out += static_cast<char>(126);
        out += static_cast<char>((n >> 8) & 0xff);
        out += static_cast<char>(n & 0xff);
    } else {
        out += static_cast<char>(127);
        // Highest byte first, as the protocol wants network byte order.
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>((n >> shift) & 0xff);
    }
    return out + payload;
}

// The code goes first in two bytes, high byte first: 1002 becomes 0x03 0xEA. These two and the 123
// bytes of reason make up the 125 allowed.
std::string closePayload(int code, const std::string& reason) {
    std::string out;
    out += static_cast<char>((code >> 8) & 0xff);
    out += static_cast<char>(code & 0xff);
    // A close frame's payload is at most 125 bytes.
    return out + reason.substr(0, 123);
}

/// Pieces of `text` of at most `limit` bytes, never inside a UTF-8 sequence.
std::size_t pieceEnd(const std::string& text, std::size_t begin, std::size_t limit) {
    // At least 4 bytes are allowed, the length of the longest UTF-8 sequence, so that one always
    // fits. For "abc" followed by a two-byte character and a limit of 4, the end falls on that
    // character's second byte and steps back to 3. The `begin + 1` bound keeps each piece
    // non-empty even when the text is all continuation bytes.
    std::size_t end = std::min(text.size(), begin + std::max<std::size_t>(limit, 4));
    while (end < text.size() && end > begin + 1 &&
           (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return end;
}

std::string styledChunk(const std::string& piece, const std::vector<std::string>& styles) {
    Json chunk(json_object());
    setString(chunk.get(), "text", piece);
    // The list is handed over to the chunk below, so only the chunk needs releasing.
    json_t* list = json_array();
    for (const std::string& style : styles)
        json_array_append_new(list, jsonText(style));
    json_object_set_new(chunk.get(), "styles", list);
    return dumpJson(chunk.get());
}

/// The chunk messages of a Chunks step, each at most `limit` bytes.
std::vector<std::string> chunkMessages(const std::string& text,
                                       const std::vector<std::string>& styles, std::size_t limit) {
    std::vector<std::string> messages;
    // Empty text gives no messages at all.
    for (std::size_t begin = 0; begin < text.size();) {
        if (styles.empty()) {
            const std::size_t end = pieceEnd(text, begin, limit);
            messages.push_back(text.substr(begin, end - begin));
            begin = end;
            continue;
        }
        // Escapes make the JSON longer than its text: shrink the piece until the message fits.
        const std::size_t overhead = styledChunk("", styles).size();
        std::size_t room = limit > overhead ? limit - overhead : 1;
        for (;;) {
            const std::size_t end = pieceEnd(text, begin, room);
            std::string message = styledChunk(text.substr(begin, end - begin), styles);
            // At a room of 4 or less the piece is taken whatever the message's length, which
            // guarantees that the loop ends.
            if (message.size() <= limit || room <= 4) {
                messages.push_back(std::move(message));
                begin = end;
                break;
            }
            // Shrinks by the excess but never below 4. With a limit of 40, an overhead of 26 and a
            // 14-byte piece holding three quotes, the message is 43 bytes; the room drops from 14
            // to 11 and the retry fits.
            room -= std::min(room - 4, message.size() - limit);
        }
    }
    return messages;
}

// One decoded client frame. `rsv` keeps the reserved bits in place, unshifted, so it is only good
// for a test against zero; `payload` is already unmasked.
struct Frame {
    bool fin = true;
    int rsv = 0;
    int opcode = 0;
    bool masked = false;
    std::string payload;
};

// Runs one connection on one thread. Since a script is played to its end before reading resumes, a
// ping that arrives meanwhile gets its pong only afterwards.
class Session {
public:
    Session(UpgradedConnection& connection, StreamPeer& peer)
        : connection_(connection), peer_(peer) {}

    void run() {
        if (auto script = peer_.connectScript(); script && !runScript(*script, ""))
            return;
        // Holds the fragments of an unfinished text message while `assembling` is true. Control
        // frames may come between fragments and leave both untouched.
        std::string message;
        bool assembling = false;
        for (;;) {
            Frame frame;
            const Got got = next(frame, std::chrono::milliseconds(100));
            if (got == Got::Ended)
                return;
            if (got == Got::Nothing)
                continue;
            // Recorded before the checks, so a frame that is then refused shows up in the record
            // too.
            peer_.recordFrame(true, frame.opcode, frame.fin, frame.payload);
            if (!frame.masked)
                return closeWith(1002, "client frames must be masked");
            if (frame.rsv)
                return closeWith(1002, "reserved bits set");
            if (frame.opcode >= 8 && (!frame.fin || frame.payload.size() > 125))
                return closeWith(1002, "control frames are short and unfragmented");
            switch (frame.opcode) {
            case kClose: {
                // The echo carries the client's code; then the connection ends. What the client
                // still sends until it ends its side (a second close frame, say) is recorded, for
                // a little while.
                std::string echo = frame.payload.size() >= 2 ? frame.payload.substr(0, 2) : "";
                send(kClose, echo);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (std::chrono::steady_clock::now() < until) {
                    Frame after;
                    const Got more = next(after, std::chrono::milliseconds(100));
                    if (more == Got::Ended)
                        return;
                    if (more == Got::Frame)
                        peer_.recordFrame(true, after.opcode, after.fin, after.payload);
                }
                return;
            }
            case kPing:
                send(kPong, frame.payload);
                break;
            case kPong:
                break;
            case kText:
                if (assembling)
                    return closeWith(1002, "a new message inside a fragmented one");
                // A message in a single frame is answered straight from its payload.
                if (frame.fin) {
                    if (!answer(frame.payload))
                        return;
                } else {
                    assembling = true;
                    message = std::move(frame.payload);
                }
                break;
            case kContinuation:
                if (!assembling)
                    return closeWith(1002, "a continuation frame outside a message");
                // parse limits a single frame; this limits the sum of the fragments.
                if (message.size() + frame.payload.size() > kMaxMessage)
                    return closeWith(1009, "message too large");
                message += frame.payload;
                if (frame.fin) {
                    // The old text can stay in `message`, since the next first fragment replaces
                    // it.
                    assembling = false;
                    if (!answer(message))
                        return;
                }
                break;
            case kBinary:
                return closeWith(1003, "binary frames are not served");
            default:
                return closeWith(1002, "unknown opcode");
            }
        }
    }

private:
    enum class Got { Frame, Nothing, Ended };

    /// The next client frame within `wait` (a frame that has begun is read to its end).
    Got next(Frame& frame, std::chrono::milliseconds wait) {
        // The first read waits for `wait`, the later ones of the same call up to 10 seconds for
        // the rest of a frame.
        for (bool first = true;; first = false) {
            // Parsing comes before reading because an earlier read may have brought several
            // frames, and the client may send nothing more.
            const auto status = parse(frame);
            if (status == Parse::Done)
                return Got::Frame;
            if (status == Parse::TooLarge) {
                // While the session waits for the client's close it sends no second one: that
                // wait reads through here again.
                if (!closing_)
                    closeWith(1009, "frame too large");
                // closeWith has by then called this function again; that inner call met the same
                // oversized header with `closing_` set, cleared the buffer and ended the wait at
                // once.
                buffer_.clear();
                return Got::Ended;
            }
            const auto read = connection_.read(buffer_, first ? wait : std::chrono::seconds(10));
            if (read == UpgradedConnection::Read::Timeout) {
                // An empty buffer means no frame has begun, so silence is no fault.
                if (buffer_.empty())
                    return Got::Nothing;
                if (!closing_)
                    closeWith(1002, "frame incomplete");
                buffer_.clear();
                return Got::Ended;
            }
            if (read != UpgradedConnection::Read::Data)
                return Got::Ended;
        }
    }

    enum class Parse { Done, More, TooLarge };

    // Consumes bytes only when it returns Done. After More it starts again from the first byte,
    // and the fields of `frame` count only after Done.
    Parse parse(Frame& frame) {
        if (buffer_.size() < 2)
            return Parse::More;
        // Without the cast, bytes from 0x80 up could turn negative and spoil the shifts below.
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
        frame.fin = byte(0) & 0x80;
        frame.rsv = byte(0) & 0x70;
        frame.opcode = byte(0) & 0x0f;
        frame.masked = byte(1) & 0x80;
        // The low seven bits are the length or a marker. With a second byte of 0xFE the frame is
        // masked and the marker is 126; if 0x01 0x00 follow, the length is 256, the mask is at
        // offset 4, the payload at 8, and the whole frame takes 264 bytes.
        std::size_t length = byte(1) & 0x7f;
        std::size_t at = 2;
        if (length == 126) {
            if (buffer_.size() < 4)
                return Parse::More;
            length = (std::size_t{byte(2)} << 8) | byte(3);
            at = 4;
        } else if (length == 127) {
            if (buffer_.size() < 10)
                return Parse::More;
            length = 0;
            for (std::size_t i = 2; i < 10; ++i)
                length = (length << 8) | byte(i);
            at = 10;
        }
        // Tested on the header alone, before any wait for the payload; it also keeps `at + length`
        // below from wrapping.
        if (length > kMaxMessage)
            return Parse::TooLarge;
        const std::size_t maskAt = at;
        if (frame.masked)
            at += 4;
        if (buffer_.size() < at + length)
            return Parse::More;
        frame.payload = buffer_.substr(at, length);
        // The four mask bytes repeat over the payload, and XOR with them restores the original.
        if (frame.masked)
            for (std::size_t i = 0; i < length; ++i)
                frame.payload[i] = static_cast<char>(frame.payload[i] ^ buffer_[maskAt + i % 4]);
        // Bytes after this frame stay for the next call.
        buffer_.erase(0, at + length);
        return Parse::Done;
    }

    // Outgoing frames all pass through here, which keeps the record complete. Recording comes
    // first, so a frame whose write fails is recorded as well.
    bool send(int opcode, const std::string& payload, bool fin = true) {
        peer_.recordFrame(false, opcode, fin, payload);
        return connection_.write(encodeFrame(opcode, payload, fin));
    }

    /// Sends a close frame, then waits a little for the client's close (recording what comes).
    void closeWithPayload(const std::string& payload) {
        // Must be set before the wait below, whose calls to next would otherwise answer a bad
        // frame with a second close.
        closing_ = true;
        send(kClose, payload);
        const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame frame;
            const Got got = next(frame, std::chrono::milliseconds(100));
            if (got == Got::Ended)
                return;
            // Other frames are recorded and dropped: a ping gets no pong and a request no answer
            // once the close is sent.
            if (got == Got::Frame) {
                peer_.recordFrame(true, frame.opcode, frame.fin, frame.payload);
                if (frame.opcode == kClose)
                    return;
            }
        }
    }

    void closeWith(int code, const std::string& reason) {
        closeWithPayload(closePayload(code, reason));
    }

    /// Answers one request; false when the connection ended.
    bool answer(const std::string& text) {
        // Checked on the whole message, because a fragment may rightly end inside a UTF-8
        // sequence.
        if (!utf8::is_valid(text.begin(), text.end())) {
            closeWith(1007, "a text message must be UTF-8");
            return false;
        }
        StreamPeer::Answer answer = peer_.request(text);
        if (!answer.problem.empty()) {
            // closePayload cuts the reason to what a close frame can hold.
            closeWith(1008, answer.problem);
            return false;
        }
        return runScript(answer.script, answer.llmId);
    }

    /// False when the script ended the connection or the listener stops.
    bool runScript(const StreamScript& script, const std::string& llmId) {
        for (const StreamStep& step : script) {
            // Steps without a delay skip the pause; a pause that reports false ends the script.
            if (step.delay.count() > 0 && !connection_.exchange().pause(step.delay))
                return false;
            switch (step.kind) {
            case StreamStep::Kind::Send: {
                std::string text = step.text;
                const std::string mark = "{llmId}";
                // The search goes on behind the inserted id, so an id that itself contained the
                // mark would not cause an endless loop. The connect script runs with an empty id,
                // which simply removes the mark.
                for (auto at = text.find(mark); at != std::string::npos;
                     at = text.find(mark, at + llmId.size()))
                    text.replace(at, mark.size(), llmId);
                if (!send(kText, text))
                    return false;
                break;
            }
            case StreamStep::Kind::Chunks:
                // A size of 0 stands for the default limit.
                for (const std::string& message :
                     chunkMessages(step.text, step.styles, step.size ? step.size : kFrameLimit))
                    if (!send(kText, message))
                        return false;
                break;
            case StreamStep::Kind::Fragments: {
                // Sends at least two frames, with the last taking what is left: 10 bytes in 3
                // frames go as 3, 3 and 4. If the text is shorter than the number of frames, the
                // later ones are empty: 2 bytes in 4 frames go as 1, 1, 0 and 0. The cuts ignore
                // UTF-8 sequences, which the protocol allows inside a message.
                const std::size_t frames = std::max<std::size_t>(step.size, 2);
                const std::size_t part = std::max<std::size_t>(1, step.text.size() / frames);
                std::size_t begin = 0;
                for (std::size_t i = 0; i < frames; ++i) {
                    const bool last = i + 1 == frames;
                    const std::size_t length =
                        last ? std::string::npos : std::min(part, step.text.size() - begin);
                    const std::string piece =
                        begin < step.text.size() ? step.text.substr(begin, length) : std::string();
                    begin += piece.size();
                    // The first frame carries the text opcode, the others are continuations, and
                    // only the last has the final bit.
                    if (!send(i == 0 ? kText : kContinuation, piece, last))
                        return false;
                }
                break;
            }
            case StreamStep::Kind::Oversize:
                // One single frame of the step's size, without the splitting that Chunks does.
                if (!send(kText, std::string(step.size, 'x')))
                    return false;
                break;
            case StreamStep::Kind::Ping:
                if (!send(kPing, step.text))
                    return false;
                break;
            case StreamStep::Kind::UnfinishedPing:
                // A ping with the final bit cleared, which the protocol forbids; run refuses the
                // same from a client.
                if (!send(kPing, step.text, false))
                    return false;
                break;
            case StreamStep::Kind::Close:
                // A raw payload wins and goes out unchanged, without the 125-byte cut; next comes
                // a code with the text as its reason; with neither, the close frame is empty.
                closeWithPayload(step.rawPayload  ? *step.rawPayload
                                 : step.closeCode ? closePayload(*step.closeCode, step.text)
                                                  : std::string());
                return false;
            case StreamStep::Kind::Drop:
                // Ends the connection without a close frame.
                connection_.drop();
                return false;
            }
        }
        return true;
    }

    // Both are references, so they must outlive the session.
    UpgradedConnection& connection_;
    StreamPeer& peer_;
    // Bytes received but not yet parsed: part of a frame, or several frames.
    std::string buffer_;
    /// A close frame was sent: the session only waits for the client's.
    bool closing_ = false;
};

} // namespace

// The key is used as the text it came in, not decoded. The fixed string is the GUID that the
// WebSocket standard defines for this, and the raw 20-byte digest becomes 28 Base64 characters.
std::string webSocketAccept(const std::string& key) {
    Poco::SHA1Engine sha1;
    sha1.update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    const auto& digest = sha1.digest();
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.write(reinterpret_cast<const char*>(digest.data()),
                  static_cast<std::streamsize>(digest.size()));
    // Writes out the last, incomplete group: 20 bytes are six groups of three and two left over,
    // which would be missing without this call.
    encoder.close();
    return out.str();
}

// Checks run in order and the first failure is returned. `llmId` is set as soon as it proves to be
// an integer, so it may hold a value even when a later check refuses the request.
std::string streamRequestProblem(const std::string& text, bool dialog, std::string& llmId) {
    Json request = parseJson(text);
    // Text that is not JSON parses to null and fails this test too.
    if (!json_is_object(request.get()))
        return "the request is not a JSON object";
    const json_t* id = json_object_get(request.get(), "llmId");
    if (!json_is_integer(id))
        return "\"llmId\" must be an integer";
    llmId = std::to_string(json_integer_value(id));
    if (dialog) {
        const char* dialogId = stringMember(request.get(), "dialogId");
        if (!dialogId || !*dialogId)
            return "\"dialogId\" must be a non-empty string";
    }
    const json_t* conversation = json_object_get(request.get(), "conversation");
    if (!json_is_array(conversation) || json_array_size(conversation) == 0)
        return "\"conversation\" must be a non-empty array";
    std::size_t index;
    const json_t* entry;
    json_array_foreach(conversation, index, entry) {
        // Entries are counted from 1 in the messages.
        const std::string where = "conversation entry " + std::to_string(index + 1);
        // An entry that is not an object gives null here, becomes an empty origin and is refused
        // just below.
        const char* origin = stringMember(entry, "originType");
        const std::string originType = origin ? origin : "";
        if (originType != "INTERVIEW" && originType != "TEXT" && originType != "USER" &&
            originType != "LLM")
            return where + ": \"originType\" must be INTERVIEW, TEXT, USER or LLM";
        if (!stringMember(entry, "content"))
            return where + ": \"content\" must be a string";
        // The speaker is optional: missing and null both pass.
        if (const json_t* speaker = json_object_get(entry, "speaker");
            speaker && !json_is_string(speaker) && !json_is_null(speaker))
            return where + ": \"speaker\" must be a string";
    }
    return {};
}

// Blocks until the session is over.
void runWebSocketSession(UpgradedConnection& connection, StreamPeer& peer) {
    Session(connection, peer).run();
}

} // namespace kafake
