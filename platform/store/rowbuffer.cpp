/*
 * Packs the fields of statement rows into one byte vector and reads them back as typed values.
 * append writes, per field, a one-byte SQLite type code and then its payload: eight bytes for an
 * integer or double, a four-byte length and the bytes for text and blobs, and nothing for NULL. It
 * also records where each row begins, and read walks the same layout from that offset. The bytes a
 * ValueRef points at lie inside the vector, so they stay valid only until the buffer is appended
 * to or cleared.
 */
#include "platform/store/rowbuffer.h"

#include "platform/store/prepared.h"
#include "platform/store/statement.h"

#include <cstring>

namespace klv {

namespace {

// Writes the type byte, then the raw bytes of value; memcpy allows the unaligned position. For an
// int64 put into an empty buffer, the vector grows to 9 bytes: the type at 0 and the value at 1 to
// 8.
template <class T>
void put(std::vector<unsigned char>& out, unsigned char type, const T& value)
{
    const size_t at = out.size();
    out.resize(at + 1 + sizeof(T));
    out[at] = type;
    std::memcpy(out.data() + at + 1, &value, sizeof(T));
}

template <class T>
T get(const unsigned char* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

}  // namespace

void RowBuffer::append(const Statement& row, int first, int count)
{
    sqlite3_stmt* s = row.stmt();
    starts_.push_back(bytes_.size());
    // The field count comes from the latest append, and read uses it for every row.
    fields_ = static_cast<size_t>(count);
    for (int i = first; i < first + count; ++i) {
        // One look-up of the field, then its type and contents from the value.
        sqlite3_value* v = sqlite3_column_value(s, i);
        const int type = sqlite3_value_type(v);
        switch (type) {
        case SQLITE_INTEGER:
            put(bytes_, SQLITE_INTEGER, static_cast<int64_t>(sqlite3_value_int64(v)));
            break;
        case SQLITE_FLOAT:
            put(bytes_, SQLITE_FLOAT, sqlite3_value_double(v));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const auto* data = static_cast<const unsigned char*>(
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v));
            const auto size = static_cast<uint32_t>(sqlite3_value_bytes(v));
            const size_t at = bytes_.size();
            bytes_.resize(at + 1 + sizeof size + size);
            bytes_[at] = static_cast<unsigned char>(type);
            std::memcpy(bytes_.data() + at + 1, &size, sizeof size);
            // An empty text or blob may give a null pointer, so nothing is copied when the size is
            // zero.
            if (size)
                std::memcpy(bytes_.data() + at + 1 + sizeof size, data, size);
            break;
        }
        default:
            bytes_.push_back(SQLITE_NULL);
        }
    }
}

void RowBuffer::clear()
{
    bytes_.clear();
    starts_.clear();
}

// The row must be below rows(). Each ValueRef is decoded in order, and p moves past exactly the
// payload that append wrote for that type.
void RowBuffer::read(size_t row, std::vector<ValueRef>& out) const
{
    out.resize(fields_);
    const unsigned char* p = bytes_.data() + starts_[row];
    for (ValueRef& v : out) {
        v.type = *p++;
        switch (v.type) {
        case SQLITE_INTEGER:
            v.integer = get<int64_t>(p);
            p += sizeof(int64_t);
            break;
        case SQLITE_FLOAT:
            v.real = get<double>(p);
            p += sizeof(double);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            v.size = get<uint32_t>(p);
            v.bytes = p + sizeof(uint32_t);
            p += sizeof(uint32_t) + v.size;
            break;
        default:
            break;
        }
    }
}

}  // namespace klv
