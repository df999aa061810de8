#pragma once

class FileType_GP;

// A file type as names carry it, compared by pointer. A default-constructed
// handle is null: "no type set", which stays distinct from the built-in
// "Unknown" type. Constructing from a pointer resolves it at once, so a null
// pointer then gives "Unknown".
class FileTypeHandle_GP
{
public:
    FileTypeHandle_GP() = default;
    explicit FileTypeHandle_GP(FileType_GP* type);

    FileType_GP* get() const { return type; }
    bool isNull() const { return type == nullptr; }
    FileType_GP* operator->() const { return type; }

    friend bool operator==(const FileTypeHandle_GP& a, const FileTypeHandle_GP& b)
    {
        return a.type == b.type;
    }

private:
    FileType_GP* type = nullptr;
};
