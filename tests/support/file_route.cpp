/*
 * Registers a GET route that answers each request from a file on disk, choosing status,
 * Content-Range and body length from the Range header, the route options and the fault keyed to
 * that request's number. The handler numbers requests with a counter shared by every copy of it,
 * picks the fault, and either answers an error page or hands a BodyWriter to an httplib content
 * provider. BodyWriter opens the file per answered body and reads each piece with pread at its
 * file offset.
 */
#include "tests/support/file_route.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {
namespace {

struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;  // inclusive; none means "to the end"
};

// "bytes=N-" or "bytes=N-M"; anything else counts as no range.
std::optional<ByteRange> parseRange(const std::string& header) {
  const std::string prefix = "bytes=";
  // rfind at position 0 only matches "bytes=" at the very start of the header.
  if (header.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string spec = header.substr(prefix.size());
  const auto dash = spec.find('-');
  // Rejects suffix ranges such as "bytes=-500" (dash at 0) and any list or spacing, since only
  // digits and dashes may follow.
  if (dash == std::string::npos || dash == 0 || spec.find_first_not_of("0123456789-") != std::string::npos)
    return std::nullopt;
  ByteRange range{std::stoull(spec.substr(0, dash)), std::nullopt};
  // "bytes=100-" leaves last empty, so the range runs to the end of the file; "bytes=100-199" sets
  // last to 199.
  if (dash + 1 < spec.size()) range.last = std::stoull(spec.substr(dash + 1));
  return range;
}

std::string errorPage(int status) {
  return "<html><head><title>Error " + std::to_string(status) + "</title></head><body><h1>Error " +
         std::to_string(status) + "</h1></body></html>";
}

constexpr std::size_t kPieceBytes = 256 * 1024;  // the largest piece written at once

// Writes one response body from the file, applying the request's fault.
class BodyWriter {
 public:
  // A failed open leaves fd_ at -1; the first pread in write() then fails and ends the connection.
  BodyWriter(HttpTestServer& server, const std::filesystem::path& file, std::uint64_t begin, std::uint64_t length,
             FileFault fault)
      : server_(server),
        fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)),
        begin_(begin),
        length_(length),
        fault_(fault),
        buffer_(kPieceBytes) {}
  ~BodyWriter() {
    if (fd_ >= 0) ::close(fd_);
  }
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  std::uint64_t length() const { return length_; }

  // Writes the next piece starting at body offset `offset`; false ends the connection.
  bool write(std::uint64_t offset, httplib::DataSink& sink) {
    // Example: length 600 KiB at offset 512 KiB gives a piece of 88 KiB, the rest of the body.
    std::uint64_t piece = std::min<std::uint64_t>(buffer_.size(), length_ - offset);
    const bool faultAhead = fault_.kind == FileFault::Kind::DropAfter || fault_.kind == FileFault::Kind::PauseAfter;
    if (faultAhead && offset >= fault_.bytes) {
      if (fault_.kind == FileFault::Kind::DropAfter) return false;
      // The pause happens once per request; later calls take this branch again but skip it and go
      // on writing the rest unclipped.
      if (!paused_) {
        paused_ = true;
        server_.pause(fault_.pause);
      }
    } else if (faultAhead) {
      // Clips the piece so exactly fault_.bytes body bytes go out before the fault: with 300000
      // bytes, offset 262144 gives a piece of 37856, and the next call starts at 300000.
      piece = std::min(piece, fault_.bytes - offset);
    }

    // The file offset is begin_ plus the body offset, and pread leaves no shared file position
    // between calls.
    const ssize_t got = ::pread(fd_, buffer_.data(), piece, static_cast<off_t>(begin_ + offset));
    if (got <= 0) return false;
    return sink.write(buffer_.data(), static_cast<std::size_t>(got));
  }

 private:
  HttpTestServer& server_;
  int fd_;
  std::uint64_t begin_;
  std::uint64_t length_;
  FileFault fault_;
  std::vector<char> buffer_;
  bool paused_ = false;
};

}  // namespace

void serveFile(HttpTestServer& server, const std::string& path, const std::filesystem::path& file,
               FileRouteOptions options) {
  // Shared so every copy of the handler counts together; atomic because handlers run on the
  // server's threads at once.
  auto requestCount = std::make_shared<std::atomic<std::size_t>>(0);
  server.Get(
      path, [&server, file, options, requestCount](const httplib::Request& request, httplib::Response& response) {
        // fetch_add returns the value before the increment, so the first request is number 0.
        const std::size_t number = requestCount->fetch_add(1);
        const auto found = options.faults.find(number);
        const FileFault fault = found == options.faults.end() ? FileFault{} : found->second;
        // Read on every request, so a file changed between requests is served at its new size.
        const std::uint64_t size = std::filesystem::file_size(file);

        // httplib would cut the body to the Range header by itself; this route decides alone. The
        // request object is the server's own, non-const one.
        const_cast<httplib::Request&>(request).ranges.clear();

        // An error status is chosen before any range handling, so it never carries Content-Range.
        if (fault.kind == FileFault::Kind::ErrorStatus) {
          response.status = fault.status;
          response.set_content(errorPage(fault.status), "text/html");
          return;
        }

        std::optional<ByteRange> range;
        if (options.ranges != FileRouteOptions::RangeReply::WholeFile)
          range = parseRange(request.get_header_value("Range"));
        // With a 1000-byte file, "bytes=1000-" and "bytes=500-400" are unsatisfiable and get 416.
        const bool unsatisfiable = range && (range->first >= size || (range->last && *range->last < range->first));
        if (range && (options.ranges == FileRouteOptions::RangeReply::Refused || unsatisfiable)) {
          response.status = 416;
          response.set_header("Content-Range", "bytes */" + std::to_string(size));
          response.set_content(errorPage(416), "text/html");
          return;
        }

        // The range stays set, so the answer is still 206, now naming bytes 0 to size-1.
        if (range && options.ranges == FileRouteOptions::RangeReply::FromStart) range = ByteRange{};
        const std::uint64_t begin = range ? range->first : 0;
        // A last byte past the end is cut: size 1000 with "bytes=900-5000" gives end 1000 and
        // "bytes 900-999/1000".
        const std::uint64_t end = range && range->last ? std::min(*range->last + 1, size) : size;
        std::uint64_t length = end - begin;
        // Only the sent length shrinks; the Content-Range below still names the uncut end.
        if (fault.kind == FileFault::Kind::ShortBody) length = std::min(length, fault.bytes);
        response.status = range ? 206 : 200;
        // A range reaching here has first below size, so size is at least 1 and end-1 does not
        // wrap.
        if (range)
          response.set_header("Content-Range", "bytes " + std::to_string(begin) + "-" + std::to_string(end - 1) + "/" +
                                                   std::to_string(size));

        // Shared so the copied provider lambdas keep one writer alive while the body streams; its
        // destructor closes the file.
        auto body = std::make_shared<BodyWriter>(server, file, begin, length, fault);
        if (options.sendLength) {
          response.set_content_provider(
              length, "application/octet-stream",
              [body](std::size_t offset, std::size_t, httplib::DataSink& sink) { return body->write(offset, sink); });
        } else {
          response.set_chunked_content_provider("application/octet-stream",
                                                [body](std::size_t offset, httplib::DataSink& sink) {
                                                  // A chunked body has no announced length, so the
                                                  // provider itself ends it with done() once every
                                                  // byte is written.
                                                  if (offset >= body->length()) {
                                                    sink.done();
                                                    return true;
                                                  }
                                                  return body->write(offset, sink);
                                                });
        }
      });
}

}  // namespace testing_support
