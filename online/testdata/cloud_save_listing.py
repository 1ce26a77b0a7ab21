#!/usr/bin/python3
"""boto3's view of one user's cloud save folder.

usage: cloud_save_listing.py ENDPOINT BUCKET PREFIX
Prints, as JSON, every object under PREFIX (the prefix cut off): its ETag
without quotes, its size and its metadata (from a HEAD of the object).
"""
import json
import sys

import boto3
from botocore.config import Config


def main():
    endpoint, bucket, prefix = sys.argv[1:4]
    s3 = boto3.client("s3", endpoint_url=endpoint, region_name="us-east-1",
                      aws_access_key_id="S3RVER", aws_secret_access_key="S3RVER",
                      config=Config(s3={"addressing_style": "path"}, retries={"max_attempts": 1}))
    out = {}
    for page in s3.get_paginator("list_objects_v2").paginate(Bucket=bucket, Prefix=prefix):
        for item in page.get("Contents", []):
            head = s3.head_object(Bucket=bucket, Key=item["Key"])
            out[item["Key"][len(prefix):]] = {
                "etag": item["ETag"].strip('"'),
                "size": item["Size"],
                "metadata": head.get("Metadata", {}),
                "headers": sorted(k for k in head["ResponseMetadata"]["HTTPHeaders"] if k.startswith("x-amz-meta-")),
            }
    print(json.dumps(out, sort_keys=True))


if __name__ == "__main__":
    main()
