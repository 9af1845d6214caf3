#include "utils/boundedLine.h"

LineRead readBoundedLine(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    std::streambuf* source = in.rdbuf();
    if (!in || (source == nullptr))
        return LineRead::End;
    using Traits = std::istream::traits_type;
    bool tooLong = false, any = false;
    for (Traits::int_type c = source->sbumpc(); !Traits::eq_int_type(c, Traits::eof());
         c = source->sbumpc()) {
        any = true;
        if (Traits::to_char_type(c) == '\n')
            return tooLong ? LineRead::TooLong : LineRead::Line;
        if (tooLong)
            continue;
        if (line.size() == limit) {
            tooLong = true;
            std::string().swap(line);
            continue;
        }
        line.push_back(Traits::to_char_type(c));
    }
    in.setstate(std::ios::eofbit);
    if (!any)
        return LineRead::End;
    return tooLong ? LineRead::TooLong : LineRead::Line;
}
