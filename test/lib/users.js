'use strict';
// The sample server's users, read from the sample itself
// (testbed/sample/state/users.json, the identity library's state), so that
// the tests' callers are the sample's and cannot drift from it. Each user's
// record comes whole (dn, guid, sid, uid, supervisor, ...); ADMIN, JDOE and
// ALICE are the identity keys a request carries, {guid, dn}.
const path = require('node:path');
const fs = require('node:fs');

const FILE = path.resolve(__dirname, '../../testbed/sample/state/users.json');
const records = JSON.parse(fs.readFileSync(FILE, 'utf8')).users;

// The record whose dn starts with cn=<name>; the sample must hold it.
function user(name) {
  const found = records.find((u) => u.dn.toLowerCase().startsWith(`cn=${name},`));
  if (!found) throw new Error(`the sample server has no user cn=${name} (${FILE})`);
  return Object.freeze({ ...found });
}

const identity = (u) => Object.freeze({ guid: u.guid, dn: u.dn });

const admin = user('admin'); // the directory's supervisor
const jdoe = user('jdoe'); // a directory user without supervisor rights
const alice = user('alice'); // an AD user with supervisor rights

module.exports = {
  admin,
  jdoe,
  alice,
  ADMIN: identity(admin),
  JDOE: identity(jdoe),
  ALICE: identity(alice),
  user,
  identity,
};
