#pragma once

// Where a cipher or digest component takes its input from.
enum class TSourceType { SourceFile, SourceByteArray, SourceString };

// Chaining mode of a block cipher component.
enum class TCipherMode { ECBMode, CBCMode, CFBMode };
