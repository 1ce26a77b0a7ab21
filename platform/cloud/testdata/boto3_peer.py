#!/usr/bin/python3
"""boto3 on the other side of an S3 round trip.

usage: boto3_peer.py ENDPOINT BUCKET READ_KEY WRITE_KEY WRITE_FILE
Reads READ_KEY and prints its bytes (hex), ETag and metadata as JSON; then
uploads WRITE_FILE as WRITE_KEY with the metadata title "from-boto3".
"""
import json
import sys

import boto3
from botocore.config import Config


def main():
    endpoint, bucket, read_key, write_key, write_file = sys.argv[1:6]
    s3 = boto3.client("s3", endpoint_url=endpoint, region_name="us-east-1",
                      aws_access_key_id="S3RVER", aws_secret_access_key="S3RVER",
                      config=Config(s3={"addressing_style": "path"}, retries={"max_attempts": 1}))
    got = s3.get_object(Bucket=bucket, Key=read_key)
    body = got["Body"].read()
    with open(write_file, "rb") as f:
        s3.put_object(Bucket=bucket, Key=write_key, Body=f.read(), Metadata={"title": "from-boto3"})
    print(json.dumps({"hex": body.hex(), "etag": got["ETag"], "metadata": got.get("Metadata", {})}))


if __name__ == "__main__":
    main()
