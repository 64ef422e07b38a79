#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::cvs::detail {

// The question-and-answer layout of the askpass channel. Integers are 32-bit signed, big-endian.
//   question (helper to client): int32 type = 1, uint8 flag (ignored), int32 n, n bytes of text
//   answer (client to helper):   int32 type = 1, uint8 flag = 0, int32 length, then, when length
//                                is not 0, length - 1 bytes of answer and one 0 byte
// A length of 0 means "no answer" (the question was refused or cancelled).
inline constexpr std::int32_t QuestionType = 1;
// Longer texts are refused rather than allocated: no prompt or password comes near it.
inline constexpr std::int32_t MaxMessageText = 64 * 1024;

std::string EncodeQuestion(std::string_view text);
std::string EncodeAnswer(const std::optional<std::string>& answer);

// Reads one message from a blocking socket; throws core::Error on a short read, a wrong type or
// an oversized length.
std::string ReadQuestion(int fd);
std::optional<std::string> ReadAnswer(int fd);
void WriteAll(int fd, std::string_view bytes);

} // namespace vantrel::cvs::detail
