#pragma once

// Extended attributes of open files, ACLs among them (the kernel shows an ACL as the attribute
// system.posix_acl_access), so that a file written anew can carry what the old one had.

// Gives the file open as `to` exactly the extended attributes of the file open as `from`: each
// one copied, and those `to` has beyond them removed. False as soon as one cannot be read, set
// or removed (a name space the caller may not write, a file system without attributes where
// `from` has some); `to` may then hold some of them.
bool CopyExtendedAttributes(int from, int to);
