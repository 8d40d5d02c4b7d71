// The configuration password: the value "Password" (REG_BINARY) of Settings\AdminOptions.
// It is kept as a salted slow hash (orv::crypto::HashPassword), never in a form that can be
// read back; values written by earlier versions hold the password encrypted with the user's
// secret (ReadEncryptedPassword) and are still accepted, once, then replaced by the hash.
//
// - A value that is there (any type, at least one byte) protects the configuration, also when
//   it cannot be checked: a damaged hash, an encrypted value that does not open, a crypto
//   component that cannot be made, a value of another type or one too long to read. Such a
//   value refuses every entry with a failure; it never reads as "no password". No value, or
//   a value without bytes, is no password.
// - ProbeConfigPassword(): S_FALSE no password; S_OK a password that can be checked; a
//   failure for one that cannot (see above).
// - CheckConfigPassword(entered): S_OK when the entry is the password (without a password
//   only the empty entry is), S_FALSE when not, a failure when the stored value cannot be
//   checked. The comparison is exact (case and spaces count). An old encrypted value that
//   matches is replaced by the hash of the entry; when that write fails the old value stays
//   and the entry is still accepted.
// - StoreConfigPassword(password): a non-empty password is hashed (with a fresh salt, so one
//   password stored twice gives two values) and written over the old value in one write; the
//   empty one removes the value. On failure the old value is left as it was.
// - componentMissing (out, optional): TRUE when the failure is a crypto component that
//   cannot be made.
// - Every failure leaves its description in the thread's error information;
//   ShowConfigPasswordError shows it: a missing component with ShowCreateObjectError, any
//   other failure in the application's error box.
// - SetConfigPasswordHasher(hasher): replaces the hash function (null: the platform's again)
//   and answers the one before; a hasher that fails shows what a failed store does.
#pragma once

#include <string>

#include "base/cstring.h"
#include "base/wintypes.h"

HRESULT ProbeConfigPassword(BOOL* componentMissing = nullptr);
HRESULT CheckConfigPassword(LPCTSTR entered, BOOL* componentMissing = nullptr);
HRESULT StoreConfigPassword(LPCTSTR password);
void ShowConfigPasswordError(HRESULT hr, BOOL componentMissing);

using ConfigPasswordHasher = HRESULT (*)(const std::string& password, std::string& hash);
ConfigPasswordHasher SetConfigPasswordHasher(ConfigPasswordHasher hasher);
