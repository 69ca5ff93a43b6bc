#include "host/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace {

// One conversion with iconv; onInvalid says how many input bytes to skip at a
// sequence the target cannot take and appends what stands for it instead.
template <typename Out, typename In, typename Skip>
Out Convert(const char *to, const char *from, const In &in, Skip onInvalid)
{
    Out out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return out;
    char *input = const_cast<char *>(reinterpret_cast<const char *>(in.data()));
    size_t inputLeft = in.size() * sizeof(typename In::value_type);
    char buffer[1024];
    while (inputLeft > 0) {
        char *output = buffer;
        size_t outputLeft = sizeof buffer;
        const size_t result = iconv(cd, &input, &inputLeft, &output, &outputLeft);
        const size_t made = size_t(output - buffer) / sizeof(typename Out::value_type);
        out.append(reinterpret_cast<const typename Out::value_type *>(buffer), made);
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        const size_t skipped = std::min(inputLeft, onInvalid(out, errno == EINVAL));
        input += skipped;
        inputLeft -= skipped;
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::u16string GbkToUtf16(const Text &bytes)
{
    return Convert<std::u16string>("UTF-16LE", "GBK", bytes, [](std::u16string &out, bool cutOff) -> size_t {
        out.push_back(u'\xFFFD');
        return cutOff ? size_t(-1) : 1;
    });
}

Text Utf16ToGbk(const std::u16string &text)
{
    return Convert<Text>("GBK", "UTF-16LE", text, [](Text &out, bool cutOff) -> size_t {
        out.push_back('?');
        return cutOff ? size_t(-1) : 2;
    });
}
