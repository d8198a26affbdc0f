'use strict';
// Starts the S3-compatible test server on 127.0.0.1 over TLS with the buckets
// and path-style addressing, prints its port, and stops when stdin closes.
const fs = require('fs');
const path = require('path');
const [modules, directory, key, cert, buckets] = process.argv.slice(2);
const S3rver = require(path.join(modules, '@20minutes/s3rver'));
new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  key: fs.readFileSync(key),
  cert: fs.readFileSync(cert),
  vhostBuckets: false,
  configureBuckets: buckets.split(',').map((name) => ({ name, configs: [] })),
})
  .run()
  .then(({ port }) => process.stdout.write(`${port}\n`))
  .catch((error) => {
    process.stderr.write(`${error}\n`);
    process.exit(1);
  });
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
