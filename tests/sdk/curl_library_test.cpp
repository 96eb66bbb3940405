// libcurl is loaded by the SDK's first handle, not with the program, and every kind of value
// reaches it through the SDK's own libcurl functions: numbers, 64-bit sizes, pointers, callbacks.
#include "sdk/curl_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "sdk/curl_handle.h"
#include "tests/support/http_test_server.h"

namespace {

// RTLD_NOLOAD returns a handle only if libcurl is already mapped, without loading it. dlclose
// gives back the reference that this dlopen added.
bool curlIsLoaded() {
  void* library = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
  if (library) dlclose(library);
  return library != nullptr;
}

// The first check only holds if nothing earlier in this process has made a handle or linked
// libcurl.
TEST(CurlLibrary, IsLoadedByTheFirstHandleOnly) {
  EXPECT_FALSE(curlIsLoaded()) << "the program itself links libcurl";
  HobraSdk::CurlEasy handle = HobraSdk::makeCurlEasy();
  ASSERT_TRUE(handle);
  EXPECT_TRUE(curlIsLoaded());
  EXPECT_TRUE(HobraSdk::CurlLibrary::instance().loaded());
}

// Write callback: it appends size*count bytes to the std::string given as WRITEDATA. Returning the
// full count tells libcurl that every byte was taken; a smaller return would end the transfer with
// a write error.
size_t collect(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

TEST(CurlLibrary, PassesEveryKindOfValueThrough) {
  testing_support::HttpTestServer server;
  server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("got " + request.body, "text/plain");
  });
  server.start();

  HobraSdk::CurlEasy handle = HobraSdk::makeCurlEasy();
  ASSERT_TRUE(handle);
  const std::string url = server.url("/echo");
  // libcurl keeps a pointer to the post data without copying it, so body must stay alive until
  // curl_easy_perform returns.
  const char body[] = "0123456789";
  std::string answer;
  // libcurl also keeps the header list by pointer, so the list has to outlive the transfer.
  HobraSdk::CurlHeaderList headers(curl_slist_append(nullptr, "X-Kind: value"));
  ASSERT_TRUE(headers);
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str()), CURLE_OK);                    // string
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get()), CURLE_OK);           // list
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body), CURLE_OK);                    // pointer
  // Only 4 of the 10 bytes are posted. The echo "got 0123" proves the 64-bit size arrived intact,
  // and the 8 bytes downloaded are the length of that echo.
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{4}), CURLE_OK);  // 64-bit
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &collect), CURLE_OK);             // callback
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &answer), CURLE_OK);
  // CURLOPT_TIMEOUT reads a long from the variadic arguments, hence the 30L literal.
  EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 30L), CURLE_OK);  // number
  ASSERT_EQ(curl_easy_perform(handle.get()), CURLE_OK);

  EXPECT_EQ(answer, "got 0123");
  long status = 0;
  curl_off_t received = 0;
  EXPECT_EQ(curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(curl_easy_getinfo(handle.get(), CURLINFO_SIZE_DOWNLOAD_T, &received), CURLE_OK);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(received, 8);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("X-Kind"), "value");
  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
}

}  // namespace
