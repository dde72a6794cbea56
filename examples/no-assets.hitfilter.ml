# A hit filter for kvsa --hitfilter: counts every request except the page
# assets below (style sheets, scripts, the site icon). One condition: the
# requested file (type=0) matching one of the patterns, negated (not=1).
# Other condition types: 1 status code, 5 HTTP method, 10 client address,
# 17 user agent; conditions chain with <and> and <or> sections.
<hitsfilter>
	<data>
		type=0
		not=1
		strarray="*.css" "*.js" "/favicon.ico"
	</data>
</hitsfilter>
